// MessageModel: the four construction columns, times from the server, ids, and the JSON form.
#include "core/network/frames.h"
#include "features/chat/data/models/message_model.h"

#include <QJsonDocument>
#include <QTest>

using namespace corvella;

namespace {
// The 250 ms shows up as ".250" in ISO text. Because fixedClock returns this same instant on every
// call, clock-derived ids and times can be predicted exactly.
const QDateTime kNow(QDate(2024, 6, 1), QTime(12, 0, 0, 250), Qt::LocalTime);
Clock fixedClock()
{
    return Clock{[] { return kNow; }};
}
QJsonObject parse(const QByteArray &json)
{
    // Invalid JSON, or JSON that is not an object, yields an empty object.
    return QJsonDocument::fromJson(json).object();
}
} // namespace

class MessageModelTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void serverTimes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("parsed");
        // TimeSpec is stored as an int for the data column and cast back when compared.
        QTest::addColumn<int>("spec"); // Qt::TimeSpec
        QTest::addColumn<QString>("iso");
        // A zone suffix gives UTC, and an offset is converted. For example, 08:30+08:00 becomes
        // 00:30Z, and 08:30-0130 becomes 10:00Z. Text without a zone stays local time.
        QTest::newRow("utc Z") << "2024-05-01T08:30:00Z" << true << int(Qt::UTC)
                               << "2024-05-01T08:30:00.000Z";
        QTest::newRow("space, no zone")
            << "2024-05-01 08:30:00" << true << int(Qt::LocalTime) << "2024-05-01T08:30:00.000";
        QTest::newRow("offset to utc")
            << "2024-05-01T08:30:00+08:00" << true << int(Qt::UTC) << "2024-05-01T00:30:00.000Z";
        QTest::newRow("offset without colon")
            << "2024-05-01T08:30:00-0130" << true << int(Qt::UTC) << "2024-05-01T10:00:00.000Z";
        // Six fraction digits give .123, and a single digit 5 gives .500.
        QTest::newRow("microseconds cut to ms")
            << "2024-05-01T08:30:00.123456Z" << true << int(Qt::UTC) << "2024-05-01T08:30:00.123Z";
        QTest::newRow("one fraction digit")
            << "2024-05-01T08:30:00.5" << true << int(Qt::LocalTime) << "2024-05-01T08:30:00.500";
        // A date alone means midnight, and a time without seconds gets :00.
        QTest::newRow("date only")
            << "2024-05-01" << true << int(Qt::LocalTime) << "2024-05-01T00:00:00.000";
        QTest::newRow("no seconds")
            << "2024-05-01T08:30" << true << int(Qt::LocalTime) << "2024-05-01T08:30:00.000";
        // Words, empty text and impossible dates or hours give no value.
        QTest::newRow("word") << "yesterday" << false << 0 << "";
        QTest::newRow("empty") << "" << false << 0 << "";
        QTest::newRow("impossible date") << "2024-02-30T08:00:00Z" << false << 0 << "";
        QTest::newRow("impossible hour") << "2024-05-01T25:00:00" << false << 0 << "";
    }

    void serverTimes()
    {
        QFETCH(QString, text);
        QFETCH(bool, parsed);
        QFETCH(int, spec);
        QFETCH(QString, iso);
        const auto value = parseServerTime(text);
        QCOMPARE(value.has_value(), parsed);
        if (parsed) {
            QCOMPARE(int(value->timeSpec()), spec);
            // isoText always writes three fraction digits and adds Z only for UTC.
            QCOMPARE(isoText(*value), iso);
        }
    }

    void readAsText_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<bool>("present");
        QTest::addColumn<QString>("text");
        // Strings are returned as they are, including the empty string.
        QTest::newRow("string") << QJsonValue("abc") << true << "abc";
        QTest::newRow("empty string") << QJsonValue("") << true << "";
        QTest::newRow("integer") << QJsonValue(42) << true << "42";
        // An integral double prints without a fraction. 9007199254740991, the largest integer a
        // double holds exactly, prints as plain digits.
        QTest::newRow("integral double") << QJsonValue(17.0) << true << "17";
        QTest::newRow("large id") << QJsonValue(9007199254740991.0) << true << "9007199254740991";
        QTest::newRow("negative") << QJsonValue(-3) << true << "-3";
        QTest::newRow("fraction") << QJsonValue(1.5) << true << "1.5";
        // Booleans are read as text too. Only null and a missing value give nothing.
        QTest::newRow("bool") << QJsonValue(true) << true << "true";
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << false << "";
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << false << "";
    }

    void readAsText()
    {
        QFETCH(QJsonValue, value);
        QFETCH(bool, present);
        QFETCH(QString, text);
        const auto read = frames::readText(value);
        QCOMPARE(read.has_value(), present);
        if (present) {
            QCOMPARE(*read, text);
        }
    }

    void storedMessages_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("userId");
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("isMine");
        QTest::addColumn<bool>("isRecalled");
        QTest::addColumn<bool>("timeIsNow");
        QTest::addColumn<bool>("hasAvatar");
        // The full row has a string id, an avatar, a valid UTC time and is_recalled set to true.
        QTest::newRow("full") << QByteArray(
                                     "{\"id\":\"m1\",\"content\":\"hi\",\"sender_id\":\"u1\","
                                     "\"sender_name\":\"Ann\",\"sender_avatar\":\"x.png\","
                                     "\"created_at\":\"2024-05-01T08:30:00Z\","
                                     "\"is_recalled\":true}")
                              << "u1"
                              << "m1" << true << true << false << true;
        // The numeric id 7 and sender 42 are read as text, so the sender matches user "42" and the
        // message counts as mine.
        QTest::newRow("numeric sender is mine") << QByteArray("{\"id\":7,\"sender_id\":42}") << "42"
                                                << "7" << true << false << true << false;
        // With no created_at the message takes the clock's time, so timeIsNow is true here.
        QTest::newRow("no id, no sender") << QByteArray("{\"content\":\"x\"}") << ""
                                          << "" << false << false << true << false;
        // is_recalled counts only as a JSON boolean: both 1 and "true" leave the message not
        // recalled.
        QTest::newRow("recalled as number") << QByteArray("{\"id\":\"a\",\"is_recalled\":1}") << "u"
                                            << "a" << false << false << true << false;
        QTest::newRow("recalled as string")
            << QByteArray("{\"id\":\"a\",\"is_recalled\":\"true\"}") << "u"
            << "a" << false << false << true << false;
        // An unparseable created_at also falls back to the clock.
        QTest::newRow("created_at a word")
            << QByteArray("{\"id\":\"a\",\"created_at\":\"soon\"}") << "u"
            << "a" << false << false << true << false;
        // A null avatar counts as absent.
        QTest::newRow("null avatar") << QByteArray("{\"id\":\"a\",\"sender_avatar\":null}") << "u"
                                     << "a" << false << false << true << false;
    }

    void storedMessages()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, userId);
        QFETCH(QString, id);
        QFETCH(bool, isMine);
        QFETCH(bool, isRecalled);
        QFETCH(bool, timeIsNow);
        QFETCH(bool, hasAvatar);
        const auto m = MessageModel::fromStored(parse(json), userId, fixedClock());
        QCOMPARE(m.id(), id);
        QCOMPARE(m.isMine(), isMine);
        QCOMPARE(m.isRecalled(), isRecalled);
        QCOMPARE(m.senderAvatar().has_value(), hasAvatar);
        // Stored messages always come out as unread text with timestamp equal to createdAt. The
        // clock fallback keeps local time.
        QCOMPARE(m.type(), MessageType::text);
        QVERIFY(!m.isRead());
        QCOMPARE(m.timestamp(), m.createdAt());
        QCOMPARE(m.createdAt() == kNow, timeIsNow);
        if (timeIsNow) {
            QCOMPARE(m.createdAt().timeSpec(), Qt::LocalTime);
        }
    }

    void frameMessages()
    {
        // In a frame, message_id is read as text, and the frame's created_at is ignored in favour
        // of the arrival time.
        const auto withId =
            MessageModel::fromFrame(parse("{\"message_id\":5,\"content\":\"c\",\"sender_id\":"
                                          "\"me\",\"created_at\":\"2020-01-01\"}"),
                                    "me", fixedClock());
        QCOMPARE(withId.id(), QStringLiteral("5"));
        QVERIFY(withId.isMine());
        QCOMPARE(withId.createdAt(), kNow); // arrival time, not the server's
        QVERIFY(!withId.senderAvatar().has_value());

        const auto withoutId =
            MessageModel::fromFrame(parse("{\"content\":\"c\"}"), "me", fixedClock());
        QCOMPARE(withoutId.id(), QString::number(kNow.toMSecsSinceEpoch()));
        QVERIFY(!withoutId.isMine()); // a missing sender never matches, not even an empty user
        const auto emptyUser =
            MessageModel::fromFrame(parse("{\"content\":\"c\"}"), "", fixedClock());
        QVERIFY(!emptyUser.isMine());
    }

    void localMessages_data()
    {
        // localFile gives type image only for "image"; every other kind becomes file. localText is
        // always text.
        QTest::addColumn<QString>("fileKind");
        QTest::addColumn<QString>("typeName");
        QTest::newRow("text") << ""
                              << "text";
        QTest::newRow("image") << "image"
                               << "image";
        QTest::newRow("file") << "file"
                              << "file";
        QTest::newRow("anything else is a file") << "video"
                                                 << "file";
    }

    void localMessages()
    {
        QFETCH(QString, fileKind);
        QFETCH(QString, typeName);
        // Both builders give a "temp_" id from the clock's milliseconds, the given sender, an
        // empty sender name, isMine set, and the clock's time.
        const auto m = fileKind.isEmpty()
                           ? MessageModel::localText("hello", "u9", fixedClock())
                           : MessageModel::localFile("/tmp/a b.png", fileKind, "u9", fixedClock());
        QCOMPARE(m.id(), QStringLiteral("temp_") + QString::number(kNow.toMSecsSinceEpoch()));
        QCOMPARE(m.senderId(), QStringLiteral("u9"));
        QVERIFY(m.senderName().isEmpty());
        QVERIFY(m.isMine());
        QCOMPARE(m.typeName(), typeName);
        QCOMPARE(m.createdAt(), kNow);
    }

    void recalledCopyKeepsIdentity()
    {
        // The source message is in UTC, so the recalled copy must keep that time spec as well as
        // the instant.
        const auto m = MessageModel::fromStored(
            parse("{\"id\":\"m1\",\"content\":\"secret\",\"sender_id\":\"u1\","
                  "\"sender_name\":\"Ann\",\"sender_avatar\":\"x\","
                  "\"created_at\":\"2024-05-01T08:30:00Z\"}"),
            "u1", fixedClock());
        // recalled() returns a new message. Only the content and the recalled flag differ; id,
        // sender, avatar and time are kept.
        const auto r = m.recalled();
        QCOMPARE(r.content(), QStringLiteral("消息已撤回"));
        QVERIFY(r.isRecalled());
        QCOMPARE(r.id(), m.id());
        QCOMPARE(r.senderId(), m.senderId());
        QCOMPARE(r.senderName(), m.senderName());
        QCOMPARE(r.senderAvatar(), m.senderAvatar());
        QCOMPARE(r.createdAt(), m.createdAt());
        QCOMPARE(r.createdAt().timeSpec(), Qt::UTC);
        QCOMPARE(m.content(), QStringLiteral("secret")); // the original is untouched
        // copyWith with nullopt first and true second yields a read copy whose content and recall
        // flag are unchanged.
        const auto read = m.copyWith(std::nullopt, true);
        QVERIFY(read.isRead());
        QCOMPARE(read.content(), m.content());
        QVERIFY(!read.isRecalled());
    }

    void jsonForm()
    {
        const auto image = MessageModel::localFile("/p.png", "image", "u1", fixedClock());
        // The text is compared byte for byte, so the key order is fixed. Local time has no Z,
        // timestamp and created_at are equal, and an absent avatar writes no key.
        QCOMPARE(image.toJsonText(),
                 QByteArray("{\"id\":\"temp_") + QByteArray::number(kNow.toMSecsSinceEpoch()) +
                     "\",\"content\":\"/p.png\",\"sender_id\":\"u1\",\"sender_name\":\"\","
                     "\"timestamp\":\"2024-06-01T12:00:00.250\",\"created_at\":\"2024-06-01T12:00:"
                     "00.250\","
                     "\"is_mine\":true,\"type\":\"image\",\"is_read\":false}");
        const QJsonObject json = image.recalled().toJson();
        // Even on a recalled copy, toJson writes neither sender_avatar when there is none nor
        // is_recalled.
        QVERIFY(!json.contains("sender_avatar"));
        QVERIFY(!json.contains("is_recalled"));
    }
};

// No GUI is needed; QTest runs the slots under QCoreApplication.
QTEST_GUILESS_MAIN(MessageModelTest)
#include "tst_message_model.moc"
