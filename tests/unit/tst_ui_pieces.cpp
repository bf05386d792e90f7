// The shared UI helpers whose logic lives in C++: avatar letters and colours, transient
// messages.

#include "core/theme/app_theme.h"
#include "core/timings.h"
#include "core/ui/avatar_initials.h"
#include "core/ui/transient_messages.h"

#include <QSignalSpy>
#include <QTest>

using namespace corvella;

class UiPiecesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void avatarLetter_data();
    void avatarLetter();
    void avatarColourCycles();
    void messageReplacedAndTimed();
    void themesKeepTheirOverrides();
};

void UiPiecesTest::avatarLetter_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("letter");

    // letterOf upper-cases the first character, or returns ? for an empty name. A leading space is
    // returned as it is, not skipped.
    QTest::newRow("empty") << "" << "?";
    QTest::newRow("latin lower") << "alice" << "A";
    QTest::newRow("chinese") << "张三" << "张";
    QTest::newRow("digit") << "9lives" << "9";
    QTest::newRow("leading space kept") << " bob" << " ";
    // U+1F600 and U+20000 sit outside the BMP: both halves of the pair must stay together.
    QTest::newRow("emoji") << QString::fromUtf8("\xF0\x9F\x98\x80x") << QString::fromUtf8("\xF0\x9F\x98\x80");
    QTest::newRow("cjk extension b") << QString::fromUtf8("\xF0\xA0\x80\x80\xE4\xB8\x80") << QString::fromUtf8("\xF0\xA0\x80\x80");
    // A high surrogate with no partner is returned alone rather than dropped.
    QTest::newRow("lone high surrogate") << QString(QChar(0xD83D)) << QString(QChar(0xD83D));
}

void UiPiecesTest::avatarLetter()
{
    QFETCH(QString, name);
    QFETCH(QString, letter);
    QCOMPARE(AvatarInitials::letterOf(name), letter);
}

void UiPiecesTest::avatarColourCycles()
{
    // Indices wrap modulo five over this list, so 0, 5 and 10 give the first colour. i runs to 11
    // so the list wraps more than twice.
    const QList<QRgb> expected = {0xFF07C160, 0xFF0F3460, 0xFF533483, 0xFF1A4A8A, 0xFF2D6A4F};
    for (int i = 0; i < 12; ++i) {
        QCOMPARE(AvatarInitials::colorAt(i).rgba(), expected.at(i % 5));
    }
    // A negative index wraps too: -1 gives the last colour.
    QCOMPARE(AvatarInitials::colorAt(-1).rgba(), expected.at(4));
}

void UiPiecesTest::messageReplacedAndTimed()
{
    // The duration is 200 ms and each wait is 120 ms. The second wait ends 240 ms after the first
    // message, past its time, so a still-visible message proves showSuccess restarted the timer.
    TransientMessages messages(std::chrono::milliseconds(200));
    QCOMPARE(messages.duration(), std::chrono::milliseconds(200));
    messages.showError(QStringLiteral("first"));
    QVERIFY(messages.visible());
    QVERIFY(!messages.success());
    QTest::qWait(120);
    // A newer message replaces the shown one and gets its own full time.
    messages.showSuccess(QStringLiteral("second"));
    QCOMPARE(messages.text(), QStringLiteral("second"));
    QVERIFY(messages.success());
    QTest::qWait(120);
    QVERIFY(messages.visible());
    QTRY_VERIFY_WITH_TIMEOUT(!messages.visible(), 2000);
    // Two show calls leave serial at 2.
    QCOMPARE(messages.serial(), 2);

    // The real default is four seconds.
    QCOMPARE(TransientMessages(Timings{}.toastDuration).duration(), std::chrono::milliseconds(4000));
}

void UiPiecesTest::themesKeepTheirOverrides()
{
    // Light and dark share one seed but set their own primary, background, surface and title bar
    // colours, each checked against a fixed value.
    const ThemeData light = AppTheme::light();
    const ThemeData dark = AppTheme::dark();
    QCOMPARE(light.primary.rgba(), 0xFF07C160u);
    QCOMPARE(dark.primary.rgba(), 0xFF06AD56u);
    QCOMPARE(light.seed, dark.seed);
    QCOMPARE(light.background.rgba(), 0xFFF5F5F5u);
    QCOMPARE(dark.background.rgba(), 0xFF1A1A1Au);
    QCOMPARE(light.surface.rgba(), 0xFFFFFFFFu);
    QCOMPARE(dark.surface.rgba(), 0xFF2C2C2Cu);
    QCOMPARE(dark.titleBarBackground.rgba(), 0xFF2C2C2Cu);
    QCOMPARE(dark.titleBarForeground.rgba(), 0xFFFFFFFFu);
    QCOMPARE(light.titleBarForeground.rgba(), 0xFF191919u);
    // Only the light theme styles raised buttons and fields itself.
    QVERIFY(light.styledControls);
    QVERIFY(!dark.styledControls);
    QCOMPARE(light.buttonHeight, 50);
}

QTEST_GUILESS_MAIN(UiPiecesTest)
#include "tst_ui_pieces.moc"
