#include "database.h"

#include <QSqlError>
#include <QUuid>

namespace corvella::server::chat {

namespace {

// Each entry brings the schema from version i to i + 1. Append only; never edit a shipped one.
const char *const kMigrations[] = {
    R"(
    CREATE TABLE users (
        id INTEGER PRIMARY KEY AUTOINCREMENT,
        phone TEXT NOT NULL UNIQUE,
        nickname TEXT NOT NULL,
        bio TEXT NOT NULL DEFAULT '',
        avatar_url TEXT NOT NULL DEFAULT '',
        password_hash TEXT NOT NULL,
        created_at INTEGER NOT NULL
    );
    CREATE TABLE sessions (
        token_hash BLOB PRIMARY KEY,
        user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
        device_id TEXT NOT NULL DEFAULT '',
        platform TEXT NOT NULL DEFAULT '',
        created_at INTEGER NOT NULL
    );
    CREATE INDEX sessions_user ON sessions(user_id);
    CREATE TABLE codes (
        phone TEXT NOT NULL,
        purpose TEXT NOT NULL,
        code TEXT NOT NULL,
        sent_at INTEGER NOT NULL,
        expires_at INTEGER NOT NULL,
        failed_attempts INTEGER NOT NULL DEFAULT 0,
        PRIMARY KEY (phone, purpose)
    );
    CREATE TABLE friend_requests (
        id INTEGER PRIMARY KEY AUTOINCREMENT,
        from_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
        to_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
        message TEXT NOT NULL DEFAULT '',
        status TEXT NOT NULL CHECK (status IN ('pending', 'accepted', 'rejected')),
        created_at INTEGER NOT NULL,
        updated_at INTEGER NOT NULL
    );
    CREATE INDEX friend_requests_to ON friend_requests(to_id, status);
    CREATE INDEX friend_requests_from ON friend_requests(from_id, status);
    CREATE TABLE friendships (
        user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
        friend_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
        created_at INTEGER NOT NULL,
        PRIMARY KEY (user_id, friend_id)
    );
    CREATE TABLE conversations (
        id INTEGER PRIMARY KEY AUTOINCREMENT,
        is_group INTEGER NOT NULL,
        direct_key TEXT UNIQUE,
        name TEXT NOT NULL DEFAULT '',
        announcement TEXT NOT NULL DEFAULT '',
        disable_private_chat INTEGER NOT NULL DEFAULT 0,
        created_at INTEGER NOT NULL,
        last_activity INTEGER NOT NULL
    );
    CREATE TABLE members (
        conversation_id INTEGER NOT NULL REFERENCES conversations(id) ON DELETE CASCADE,
        user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
        role TEXT NOT NULL DEFAULT 'member' CHECK (role IN ('owner', 'admin', 'member')),
        muted_until INTEGER,
        last_read_message_id INTEGER NOT NULL DEFAULT 0,
        joined_at INTEGER NOT NULL,
        PRIMARY KEY (conversation_id, user_id)
    );
    CREATE INDEX members_user ON members(user_id);
    CREATE TABLE messages (
        id INTEGER PRIMARY KEY AUTOINCREMENT,
        conversation_id INTEGER NOT NULL REFERENCES conversations(id) ON DELETE CASCADE,
        sender_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
        msg_type TEXT NOT NULL DEFAULT 'text',
        content TEXT NOT NULL,
        created_at INTEGER NOT NULL,
        burn_after INTEGER NOT NULL DEFAULT 0,
        expires_at INTEGER,
        is_recalled INTEGER NOT NULL DEFAULT 0
    );
    CREATE INDEX messages_conversation ON messages(conversation_id, id);
    CREATE INDEX messages_expiry ON messages(expires_at) WHERE expires_at IS NOT NULL;
    )",
};

// SkipEmptyParts drops only truly empty pieces; the whitespace after the script's last ';'
// survives as a piece, which the trimmed check below skips.
void execScript(QSqlDatabase &db, const QString &script)
{
    // QSQLITE runs one statement per exec; the migrations hold no ';' inside literals.
    const auto statements = script.split(u';', Qt::SkipEmptyParts);
    for (const QString &statement : statements) {
        if (statement.trimmed().isEmpty()) {
            continue;
        }
        QSqlQuery query(db);
        // Throwing here leaves the migrate loop's Transaction uncommitted, so the partly applied
        // script and its version bump are rolled back together.
        if (!query.exec(statement)) {
            throw DatabaseError(("migration failed: " + query.lastError().text()).toStdString());
        }
    }
}

} // namespace

int Database::schemaVersion()
{
    // The version is the count of migration entries, so appending one raises it by one; with the
    // single entry here it is 1.
    return int(std::size(kMigrations));
}

// A fresh UUID in the connection name keeps two Database objects, even on the same file, from
// replacing each other in Qt's process-wide connection registry.
Database::Database(const QString &filePath)
    : m_connectionName(QStringLiteral("corvella-chat-") +
                       QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    m_db.setDatabaseName(filePath);
    // A statement that meets a lock held by another connection waits up to 5000 ms before it
    // fails.
    m_db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!m_db.open()) {
        const QString error = m_db.lastError().text();
        // The handle is dropped before removeDatabase, as the destructor also does, so the
        // connection is not still in use when it is unregistered.
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connectionName);
        throw DatabaseError(("cannot open database: " + error).toStdString());
    }
    try {
        run(QStringLiteral("PRAGMA journal_mode=WAL"));
        run(QStringLiteral("PRAGMA synchronous=FULL"));
        // SQLite enforces REFERENCES and ON DELETE CASCADE only when this is on for the
        // connection, so it must be set before any data is touched.
        run(QStringLiteral("PRAGMA foreign_keys=ON"));
        migrate();
    } catch (...) {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connectionName);
        throw;
    }
}

Database::~Database()
{
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
}

void Database::migrate()
{
    run(QStringLiteral("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)"));
    const QVariant stored = scalar(QStringLiteral("SELECT version FROM schema_version"));
    // A fresh file has no row, so scalar gives an invalid QVariant and migration starts from entry
    // 0.
    int version = stored.isValid() ? stored.toInt() : 0;
    // A stored version above the entry count means migrations this build lacks; opening is refused
    // rather than working on an unknown schema.
    if (version > schemaVersion()) {
        throw DatabaseError("the database was written by a newer server");
    }
    // Each step commits on its own: with a stored 0 and one entry, kMigrations[0] runs, 1 is
    // written and both commit, and a crash before that commit resumes at entry 0.
    while (version < schemaVersion()) {
        Transaction tx(*this);
        execScript(m_db, QString::fromUtf8(kMigrations[version]));
        ++version;
        // Deleting before inserting keeps exactly one row, the one scalar reads back at startup.
        run(QStringLiteral("DELETE FROM schema_version"));
        run(QStringLiteral("INSERT INTO schema_version (version) VALUES (?)"), {version});
        tx.commit();
    }
}

QSqlQuery Database::run(const QString &sql, const QVariantList &args)
{
    QSqlQuery query(m_db);
    // Forward-only lets the driver stream rows without caching them; callers must read results in
    // order with next().
    query.setForwardOnly(true);
    if (!query.prepare(sql)) {
        throw DatabaseError(("prepare failed: " + query.lastError().text()).toStdString());
    }
    for (const QVariant &arg : args) {
        // A null QString binds as SQL NULL; every text column here means "empty" by it.
        if (arg.typeId() == QMetaType::QString && arg.toString().isNull()) {
            query.addBindValue(QStringLiteral(""));
        } else {
            query.addBindValue(arg);
        }
    }
    if (!query.exec()) {
        throw DatabaseError(("statement failed: " + query.lastError().text()).toStdString());
    }
    return query;
}

QVariant Database::scalar(const QString &sql, const QVariantList &args)
{
    QSqlQuery query = run(sql, args);
    return query.next() ? query.value(0) : QVariant();
}

qint64 Database::lastInsertId(QSqlQuery &query)
{
    return query.lastInsertId().toLongLong();
}

Transaction::Transaction(Database &db) : m_db(db)
{
    // The depth is tested before it is incremented, so only the first of nested Transactions
    // begins, and IMMEDIATE takes the write lock at the start instead of at the first write.
    if (m_db.m_transactionDepth++ == 0) {
        m_db.run(QStringLiteral("BEGIN IMMEDIATE"));
    }
}

Transaction::~Transaction()
{
    // commit() has already decremented the depth, so only an uncommitted Transaction decrements
    // here, and only the outermost one rolls back.
    if (!m_done) {
        if (--m_db.m_transactionDepth == 0) {
            try {
                m_db.run(QStringLiteral("ROLLBACK"));
            } catch (const DatabaseError &) {
                // Nothing more to do: SQLite has already rolled back on the failure that got us
                // here.
            }
        }
    }
}

void Transaction::commit()
{
    // Marking done before COMMIT keeps the destructor from decrementing the depth a second time if
    // COMMIT throws.
    m_done = true;
    if (--m_db.m_transactionDepth == 0) {
        try {
            m_db.run(QStringLiteral("COMMIT"));
        } catch (const DatabaseError &) {
            // A failed COMMIT can leave the transaction open; end it so the next one can begin.
            try {
                m_db.run(QStringLiteral("ROLLBACK"));
            } catch (const DatabaseError &) {
            }
            // The COMMIT error is rethrown so the caller does not treat the change as saved.
            throw;
        }
    }
}

} // namespace corvella::server::chat
