// How one server record becomes a row of the conversation list, and where a tap leads.

#include "features/chat/presentation/screens/conversation_list_model.h"
#include "features/chat/presentation/screens/conversation_list_screen_state.h"
#include "router.h"

#include <QAbstractItemModelTester>
#include <QJsonDocument>
#include <QTest>

using namespace corvella;

namespace {
// Parses a JSON literal into an object. QJsonDocument::fromJson gives a null document on malformed
// text, whose object() is empty, so a bad literal produces an empty record instead of a parse
// error.
QJsonObject json(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}
} // namespace

class ConversationRowsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsRecord_data();
    void readsRecord();
    void badge_data();
    void badge();
    void avatarColourFollowsPosition();
    void chatLocationIsOneSegment_data();
    void chatLocationIsOneSegment();
    void chatExtraHasFourEntries();
};

// Each row checks the precedence rules of ConversationRow::fromRecord. conversation_id wins over
// id. The name comes from name, then recipient_name, then nickname, then a fallback text chosen by
// the group flag. The initial is the upper-cased first character of the chosen name.
void ConversationRowsTest::readsRecord_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("initial");
    QTest::addColumn<bool>("isGroup");
    QTest::addColumn<QString>("preview");
    QTest::addColumn<QString>("recipientId");

    // Both ids are present, and "c1" from conversation_id beats "x" from id.
    QTest::newRow("full one-to-one")
        << QByteArray(R"({"conversation_id":"c1","id":"x","name":"Bob","last_message":"hi",
                          "recipient_id":"u2","is_group":false})")
        << "c1" << "Bob" << "B" << false << "hi" << "u2";
    QTest::newRow("recipient name, small letter")
        << QByteArray(R"({"conversation_id":"c1","recipient_name":"alice"})") << "c1" << "alice"
        << "A" << false << "" << "";
    QTest::newRow("nickname last")
        << QByteArray(R"({"id":"c2","nickname":"zed"})") << "c2" << "zed" << "Z" << false << ""
        << "";
    QTest::newRow("nameless group") << QByteArray(R"({"id":"c3","is_group":true})") << "c3"
                                    << "群聊" << "群" << true << "" << "";
    QTest::newRow("nameless user") << QByteArray(R"({"id":"c4","is_group":false})") << "c4"
                                   << "未知用户" << "未" << false << "" << "";
    // An empty string counts as a present value, so it stops the fallback chain. With no first
    // letter to take, the initial becomes "?".
    QTest::newRow("empty name stays blank")
        << QByteArray(R"({"id":"c5","name":"","recipient_name":"Bob"})") << "c5" << "" << "?"
        << false << "" << "";
    // Unlike the empty string above, JSON null counts as absent, so recipient_name "Bob" is used
    // and the initial is "B".
    QTest::newRow("null name falls back")
        << QByteArray(R"({"id":"c5","name":null,"recipient_name":"Bob"})") << "c5" << "Bob"
        << "B" << false << "" << "";
    // Only a JSON boolean true marks a group. The number 1 and the string "true" both get the
    // one-to-one fallback name.
    QTest::newRow("group flag 1 is not a group")
        << QByteArray(R"({"id":"c6","is_group":1})") << "c6" << "未知用户" << "未" << false << ""
        << "";
    QTest::newRow("group flag text is not a group")
        << QByteArray(R"({"id":"c6","is_group":"true"})") << "c6" << "未知用户" << "未" << false
        << "" << "";
    // A numeric id is turned into text, so 42 reads back as "42".
    QTest::newRow("numeric id") << QByteArray(R"({"id":42})") << "42" << "未知用户" << "未"
                                << false << "" << "";
    // A record with no id at all still yields a row, and its id is empty.
    QTest::newRow("no id") << QByteArray(R"({"name":"x"})") << "" << "x" << "X" << false << ""
                           << "";
    QTest::newRow("null conversation id uses id")
        << QByteArray(R"({"conversation_id":null,"id":"c9"})") << "c9" << "未知用户" << "未"
        << false << "" << "";
}

// Loads each record alone and reads every role through QModelIndex::data, the same way a view
// would.
void ConversationRowsTest::readsRecord()
{
    QFETCH(QByteArray, record);
    ConversationListModel model;
    // The tester is attached before replace, so it sees the model's change signals and reports any
    // inconsistency as a QtTest failure.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.replace(QJsonArray{QJsonDocument::fromJson(record).object()});
    // Every data row, including the one with no id, must produce exactly one row.
    QCOMPARE(model.count(), 1);
    const QModelIndex i = model.index(0);
    QTEST(i.data(ConversationListModel::ConversationIdRole).toString(), "id");
    QTEST(i.data(ConversationListModel::DisplayNameRole).toString(), "name");
    QTEST(i.data(ConversationListModel::InitialRole).toString(), "initial");
    QTEST(i.data(ConversationListModel::IsGroupRole).toBool(), "isGroup");
    QTEST(i.data(ConversationListModel::PreviewRole).toString(), "preview");
    QTEST(i.data(ConversationListModel::RecipientIdRole).toString(), "recipientId");
}

// unread_count maps to badge text. An absent, zero or negative count gives an empty badge, 1 to 99
// are printed as they are, and 100 shows as "99+".
void ConversationRowsTest::badge_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<QString>("badge");
    QTest::newRow("absent") << QByteArray(R"({"id":"c"})") << "";
    QTest::newRow("zero") << QByteArray(R"({"id":"c","unread_count":0})") << "";
    QTest::newRow("negative") << QByteArray(R"({"id":"c","unread_count":-3})") << "";
    QTest::newRow("one") << QByteArray(R"({"id":"c","unread_count":1})") << "1";
    QTest::newRow("99") << QByteArray(R"({"id":"c","unread_count":99})") << "99";
    QTest::newRow("100") << QByteArray(R"({"id":"c","unread_count":100})") << "99+";
}

// Uses ConversationRow::fromRecord directly, without a model, because the badge depends only on
// the record.
void ConversationRowsTest::badge()
{
    QFETCH(QByteArray, record);
    QTEST(ConversationRow::fromRecord(QJsonDocument::fromJson(record).object()).badgeText(),
          "badge");
}

void ConversationRowsTest::avatarColourFollowsPosition()
{
    ConversationListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QJsonArray records;
    // Six records that differ only in id, so anything that varies between rows can come only from
    // their position.
    for (int i = 0; i < 6; ++i) {
        records.append(QJsonObject{{"id", QStringLiteral("c%1").arg(i)}});
    }
    model.replace(records);
    const auto colour = [&](int row) {
        return model.index(row).data(ConversationListModel::AvatarColorRole).value<QColor>();
    };
    QCOMPARE(colour(0), QColor::fromRgba(0xFF07C160));
    QCOMPARE(colour(1), QColor::fromRgba(0xFF0F3460));
    QCOMPARE(colour(4), QColor::fromRgba(0xFF2D6A4F));
    // The sixth row is expected to repeat the first row's colour, so the colours cycle by row
    // index.
    QCOMPARE(colour(5), colour(0));

    // The colour belongs to the place, not the conversation: reversing moves it.
    QJsonArray reversed;
    // The index is a signed qsizetype, so the loop can end at -1 instead of wrapping around.
    for (qsizetype i = records.size() - 1; i >= 0; --i) {
        reversed.append(records.at(i));
    }
    model.replace(reversed);
    QCOMPARE(model.index(0).data(ConversationListModel::ConversationIdRole).toString(),
             QStringLiteral("c5"));
    QCOMPARE(colour(0), QColor::fromRgba(0xFF07C160));

    // A picture address replaces the letter tile; an empty one does not.
    model.replace(QJsonArray{json(R"({"id":"a","avatar":"https://x/a.png"})"),
                             json(R"({"id":"b","avatar":""})"), json(R"({"id":"c","avatar":null})")});
    QCOMPARE(model.index(0).data(ConversationListModel::AvatarUrlRole).toString(),
             QStringLiteral("https://x/a.png"));
    // An empty avatar string and a null avatar both give an empty URL, which leaves the letter
    // tile in place.
    QCOMPARE(model.index(1).data(ConversationListModel::AvatarUrlRole).toString(), QString());
    QCOMPARE(model.index(2).data(ConversationListModel::AvatarUrlRole).toString(), QString());

    // Entries that are not objects are skipped, the rest still shows.
    model.replace(QJsonArray{42, json(R"({"id":"ok"})"), QJsonValue()});
    // 42 is a number and QJsonValue() is a JSON null, so neither is an object and only the record
    // "ok" is counted.
    QCOMPARE(model.count(), 1);
}

// Characters that would end or split a path segment are percent-encoded: "/" to %2F, "?" to %3F,
// "=" to %3D, "%" to %25 and "#" to %23. Non-ASCII text is encoded as its UTF-8 bytes, and
// unreserved characters such as "." stay as they are.
void ConversationRowsTest::chatLocationIsOneSegment_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("location");
    QTest::newRow("plain") << "c7" << "/chat/c7";
    QTest::newRow("slash") << "a/b" << "/chat/a%2Fb";
    QTest::newRow("query") << "a?b=1" << "/chat/a%3Fb%3D1";
    QTest::newRow("fragment and percent") << "50%#x" << "/chat/50%25%23x";
    QTest::newRow("dots") << ".." << "/chat/..";
    QTest::newRow("chinese") << "群1" << "/chat/%E7%BE%A41";
}

// Checks the location both ways: the encoding produces the expected text, and the router decodes
// it back to the same id.
void ConversationRowsTest::chatLocationIsOneSegment()
{
    QFETCH(QString, id);
    QFETCH(QString, location);
    QCOMPARE(ConversationListScreenState::chatLocation(id), location);
    // The router hands the chat screen the id exactly as the list had it.
    const AppRouter::Match m = AppRouter::match(location);
    // ".." stays unencoded, so the test checks only its encoding and leaves its routing to the
    // router.
    if (id == QLatin1String("..")) {
        return; // a dot segment is the router's business; the list only encodes
    }
    QCOMPARE(m.screen, QStringLiteral("ChatScreen"));
    QCOMPARE(m.arguments.value(QStringLiteral("conversationId")).toString(), id);
}

// QVariantMap keeps its keys sorted, so keys() comes back in alphabetical order, which is the
// order of the expected list.
void ConversationRowsTest::chatExtraHasFourEntries()
{
    const auto withAvatar = ConversationRow::fromRecord(
        json(R"({"id":"c1","name":"G","is_group":true,"avatar":"https://x/g.png"})"));
    const QVariantMap extra = ConversationListScreenState::chatExtra(withAvatar);
    QCOMPARE(extra.keys(), (QStringList{"isGroup", "recipientAvatar", "recipientId",
                                        "recipientName"}));
    QCOMPARE(extra.value("recipientName").toString(), QStringLiteral("G"));
    QCOMPARE(extra.value("recipientAvatar").toString(), QStringLiteral("https://x/g.png"));
    // A group record without recipient_id passes along an empty recipient id.
    QCOMPARE(extra.value("recipientId").toString(), QString());
    QCOMPARE(extra.value("isGroup"), QVariant(true));

    // A missing avatar travels as "nothing", so the chat screen falls back on its own.
    const auto bare = ConversationRow::fromRecord(json(R"({"id":"c2","recipient_id":"u9"})"));
    const QVariantMap bareExtra = ConversationListScreenState::chatExtra(bare);
    QVERIFY(bareExtra.contains("recipientAvatar"));
    // The key is present, but its value is a null QVariant, not an empty string.
    QVERIFY(bareExtra.value("recipientAvatar").isNull());
    QCOMPARE(bareExtra.value("recipientId").toString(), QStringLiteral("u9"));
    // The extra map goes through the router together with the location, and the null avatar and
    // the false group flag must reach the screen arguments unchanged.
    const auto routed = AppRouter::match(ConversationListScreenState::chatLocation(bare.conversationId),
                                         bareExtra);
    QVERIFY(routed.arguments.value("recipientAvatar").isNull());
    QCOMPARE(routed.arguments.value("isGroup"), QVariant(false));
}

QTEST_GUILESS_MAIN(ConversationRowsTest)
#include "tst_conversation_rows.moc"
