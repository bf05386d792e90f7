// The chat list's rows: time labels, what each row shows, and that a new list from ChatBloc
// touches only the rows that changed (a long conversation must not rebuild every delegate).
#include "features/chat/presentation/screens/chat_message_list_model.h"
#include "features/chat/presentation/widgets/message_time.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

#include <ctime>

using namespace corvella;

namespace {
// Local-zone base time; every test message is placed a whole number of seconds after it, so the
// gaps between messages are known.
const QDateTime kBase(QDate(2024, 5, 1), QTime(10, 0), Qt::LocalTime);

// Builds a text message at kBase plus secondsAfterBase; mine selects sender u1 with no name,
// otherwise sender u2 named Bo.
MessageModel message(const QString &id, qint64 secondsAfterBase, bool mine = false,
                     const QString &content = QStringLiteral("hi"))
{
    const QDateTime at = kBase.addSecs(secondsAfterBase);
    return MessageModel(id, content, mine ? QStringLiteral("u1") : QStringLiteral("u2"),
                        mine ? QString() : QStringLiteral("Bo"), std::nullopt, at, at, mine,
                        MessageType::text, false, false);
}

QList<bool> showTimes(const ChatMessageListModel &model)
{
    QList<bool> out;
    for (int i = 0; i < model.count(); ++i) {
        out << model.data(model.index(i), ChatMessageListModel::ShowTimeRole).toBool();
    }
    return out;
}

// Spies are created after the first setMessages, so they count only the signals from the next
// call.
struct Spies {
    explicit Spies(ChatMessageListModel &m)
        : inserted(&m, &QAbstractItemModel::rowsInserted),
          removed(&m, &QAbstractItemModel::rowsRemoved),
          changed(&m, &QAbstractItemModel::dataChanged),
          reset(&m, &QAbstractItemModel::modelReset)
    {
    }
    QSignalSpy inserted, removed, changed, reset;
};
} // namespace

class MessageListModelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // A zone away from UTC, so a UTC value that were converted would show other figures.
        qputenv("TZ", "Asia/Shanghai");
        // tzset makes the C runtime reread TZ; it must run before any local time is built.
        tzset();
    }

    void timeLabel_data()
    {
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QString>("label");
        QTest::newRow("morning") << QDateTime(QDate(2024, 5, 1), QTime(9, 5), Qt::LocalTime)
                                 << "09:05";
        QTest::newRow("last minute") << QDateTime(QDate(2024, 5, 1), QTime(23, 59, 59),
                                                  Qt::LocalTime)
                                     << "23:59";
        QTest::newRow("midnight") << QDateTime(QDate(2024, 5, 2), QTime(0, 0), Qt::LocalTime)
                                  << "00:00";
        // Stays 08:30; converting to the UTC+8 zone set above would give 16:30.
        QTest::newRow("server UTC stays UTC")
            << *parseServerTime(QStringLiteral("2024-05-01T08:30:00Z")) << "08:30";
    }
    void timeLabel()
    {
        QFETCH(QDateTime, time);
        QFETCH(QString, label);
        // Local times format as HH:mm with the seconds dropped, so 23:59:59 gives 23:59.
        QCOMPARE(formatMessageTime(time), label);
    }

    void showTime_data()
    {
        QTest::addColumn<QList<qint64>>("seconds");
        QTest::addColumn<QList<bool>>("shown");
        // A row's label is hidden when the next row comes less than 360 s later, and the last row
        // always shows it. For {0, 60, 1000}, the 60 s gap hides row 0, and the 940 s gap keeps
        // row 1.
        QTest::newRow("one message") << QList<qint64>{0} << QList<bool>{true};
        QTest::newRow("5 min 30 s: one label, above the second")
            << QList<qint64>{0, 330} << QList<bool>{false, true};
        QTest::newRow("5 min 59 s") << QList<qint64>{0, 359} << QList<bool>{false, true};
        QTest::newRow("6 min: two labels") << QList<qint64>{0, 360} << QList<bool>{true, true};
        QTest::newRow("out of order gap counts both ways")
            << QList<qint64>{400, 0} << QList<bool>{true, true};
        QTest::newRow("three") << QList<qint64>{0, 60, 1000} << QList<bool>{false, true, true};
    }
    void showTime()
    {
        QFETCH(QList<qint64>, seconds);
        QFETCH(QList<bool>, shown);
        ChatMessageListModel model;
        // The tester checks the model's signals and consistency during every setMessages call in
        // this test.
        QAbstractItemModelTester tester(&model);
        MessageList list;
        for (int i = 0; i < seconds.size(); ++i) {
            list << message(QStringLiteral("m%1").arg(i), seconds.at(i));
        }
        model.setMessages(list);
        QCOMPARE(showTimes(model), shown);
    }

    void rowData()
    {
        ChatMessageListModel model;
        const QDateTime at = kBase;
        const MessageModel own(QStringLiteral("temp_1"), QStringLiteral("/tmp/pic one.png"),
                               QStringLiteral("u1"), QString(), std::nullopt, at, at, true,
                               MessageType::image, false, false);
        const MessageModel recalled = message(QStringLiteral("m1"), 10).recalled();
        const MessageModel nameless(QStringLiteral("m2"), QStringLiteral("x"), QString(),
                                    QString(), QStringLiteral(""), at, at, false,
                                    MessageType::text, false, false);
        model.setMessages({own, recalled, nameless});
        auto get = [&](int row, int role) { return model.data(model.index(row), role); };
        // An own local message: its avatar falls back to the sender id.
        QCOMPARE(get(0, ChatMessageListModel::AvatarNameRole).toString(), QStringLiteral("u1"));
        // The content of an image message, a local path, comes back as a file URL.
        QCOMPARE(get(0, ChatMessageListModel::ImageSourceRole).toString(),
                 QUrl::fromLocalFile(QStringLiteral("/tmp/pic one.png")).toString());
        QCOMPARE(get(0, ChatMessageListModel::TypeRole).toString(), QStringLiteral("image"));
        QCOMPARE(get(1, ChatMessageListModel::BodyTextRole).toString(), recallNotice());
        QVERIFY(get(1, ChatMessageListModel::IsRecalledRole).toBool());
        // With an empty sender id and an empty name, the avatar name and image are both empty.
        QCOMPARE(get(2, ChatMessageListModel::AvatarNameRole).toString(), QString());
        QCOMPARE(get(2, ChatMessageListModel::AvatarImageRole).toString(), QString());
        QCOMPARE(get(2, ChatMessageListModel::MessageRole).value<MessageModel>().id(),
                 QStringLiteral("m2"));
    }

    // 2000 rows, then one more: one inserted row, the old last row's label updated, no reset.
    void appendTouchesOnlyTheEnd()
    {
        ChatMessageListModel model;
        QAbstractItemModelTester tester(&model);
        MessageList list;
        for (int i = 0; i < 2000; ++i) {
            // 10 s apart, so every row but the last hides its label.
            list << message(QStringLiteral("m%1").arg(i), i * 10);
        }
        model.setMessages(list);
        Spies spies(model);

        // 5 s after row 1999, so row 1999 loses its label; that one row is the only dataChanged.
        list << message(QStringLiteral("temp_1"), 2000 * 10 + 5, true);
        QVERIFY(model.setMessages(list));
        QCOMPARE(spies.reset.size(), 0);
        QCOMPARE(spies.inserted.size(), 1);
        // rowsInserted carries parent, first and last; both first and last are 2000.
        QCOMPARE(spies.inserted.first().at(1).toInt(), 2000);
        QCOMPARE(spies.inserted.first().at(2).toInt(), 2000);
        // Row 1999 was last (label shown) and now is followed within 5 minutes.
        QCOMPARE(spies.changed.size(), 1);
        QCOMPARE(spies.changed.first().at(0).toModelIndex().row(), 1999);
        QCOMPARE(model.count(), 2001);
    }

    void changesTouchOnlyTheirRows()
    {
        ChatMessageListModel model;
        QAbstractItemModelTester tester(&model);
        // The gaps of 1000 s keep every label shown, so the edits below change no label and only
        // the edited rows signal.
        MessageList list{message("a", 0), message("b", 1000), message("c", 2000),
                         message("d", 3000)};
        model.setMessages(list);

        {
            Spies spies(model);
            // setMessages returns false when nothing differs and true when it emitted any change.
            QVERIFY(!model.setMessages(list)); // the same list: nothing at all
            QCOMPARE(spies.changed.size() + spies.inserted.size() + spies.removed.size() +
                         spies.reset.size(),
                     0);
        }
        {
            Spies spies(model);
            list[1] = list[1].recalled();
            QVERIFY(model.setMessages(list));
            QCOMPARE(spies.reset.size(), 0);
            QCOMPARE(spies.changed.size(), 1);
            QCOMPARE(spies.changed.first().at(0).toModelIndex().row(), 1);
        }
        {
            Spies spies(model);
            list.removeAt(2);
            QVERIFY(model.setMessages(list));
            QCOMPARE(spies.reset.size(), 0);
            QCOMPARE(spies.removed.size(), 1);
            // rowsRemoved reports first row 2, and "d" moves up into row 2.
            QCOMPARE(spies.removed.first().at(1).toInt(), 2);
            QCOMPARE(model.at(2).id(), QStringLiteral("d"));
        }
        {
            // Another conversation's list: rebuilt.
            Spies spies(model);
            // No id in common with the current rows, so the model resets instead of diffing.
            QVERIFY(model.setMessages({message("x", 0)}));
            QCOMPARE(spies.reset.size(), 1);
            QCOMPARE(model.count(), 1);
        }
    }
};

// No GUI application object is needed; the model and its roles work under a core application.
QTEST_GUILESS_MAIN(MessageListModelTest)
#include "tst_message_list_model.moc"
