#pragma once

// The chat server's SQLite store. One connection per server, used on the server's thread.
// Every statement goes through `run` with bound parameters; multi-step changes run inside a
// `Transaction`. The schema is created and migrated when the store opens (schema_version).
// WAL with synchronous=FULL: once an answer has gone out, its change survives a crash.

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

#include <stdexcept>

namespace corvella::server::chat {

// A failure of the store itself (disk, corrupt file, a bug in a statement): the request
// gets a 500, the server keeps running.
class DatabaseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Database {
public:
    // Opens (creating if needed) the file and brings its schema up to date; throws
    // DatabaseError when that fails.
    explicit Database(const QString &filePath);
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // Prepares, binds positionally and executes; throws DatabaseError on failure.
    QSqlQuery run(const QString &sql, const QVariantList &args = {});
    // The first column of the first row, or an invalid QVariant when there is no row.
    QVariant scalar(const QString &sql, const QVariantList &args = {});
    qint64 lastInsertId(QSqlQuery &query);

    static int schemaVersion();

private:
    friend class Transaction;
    void migrate();

    QString m_connectionName;
    QSqlDatabase m_db;
    int m_transactionDepth = 0;
};

// Commits on `commit()`, rolls back when left without it (an exception, an early return).
// Nests: only the outermost one talks to SQLite.
class Transaction {
public:
    explicit Transaction(Database &db);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    void commit();

private:
    Database &m_db;
    bool m_done = false;
};

} // namespace corvella::server::chat
