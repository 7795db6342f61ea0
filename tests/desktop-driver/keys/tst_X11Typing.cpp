// X Test typing on a real X display (the test's own virtual one) into a small X client that
// stands in for the app: the text arrives exactly, in several batches when it holds more
// distinct characters beyond the map than there are spare keycodes, Caps Lock left on changes
// nothing, and the keyboard map afterwards is the map before, also when the app stops taking
// keys midway.
#include "desktop-driver/keys/X11TypingKeyboard.h"
#include "desktop-driver/keys/XTestTyping.h"
#include "tests/support/keyboard/XFakeApp.h"
#include "tests/support/keyboard/XKeyboardProbe.h"

#include <QtTest>

#include <set>

#include <unistd.h>

using namespace veltrune::driver;

namespace {

AtspiTyping::Field fieldOf(const XFakeApp& app) {
    return {[&app] { return std::optional<std::string>(app.text()); },
            [&app] { return std::optional<long>(app.length()); }};
}

QString cjk(int count, int step) {
    QString text;
    for (int index = 0; index < count; ++index) {
        text += QChar(char16_t(0x4E00 + (index * step) % 2000));
    }
    return text;
}

std::size_t distinctBeyondAscii(const QString& text) {
    std::set<char32_t> distinct;
    for (const char32_t point : text.toStdU32String()) {
        if (point >= 0x80) {
            distinct.insert(point);
        }
    }
    return distinct.size();
}

} // namespace

class X11TypingTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        // The probe's connection stays open, so the display never resets its map meanwhile.
        QVERIFY(xKeyboardProbe::keymap());
        QVERIFY(X11TypingKeyboard::available());
    }

    void typesExactlyAndRestoresTheMap_data() {
        QTest::addColumn<QString>("text");
        QTest::addRow("ASCII with capitals, symbols and a line break")
            << QStringLiteral("Hello, World! (x+y)*2 = {z}; \"quoted\" ~tilde\nsecond LINE_end");
        QTest::addRow("more distinct characters than spare keycodes") << cjk(200, 37);
        QTest::addRow("mixed scripts")
            << QString::fromUtf8("caf\u00E9 \u00FC\u00DF \u65E5\u672C\u8A9E \u0646\u0633\u062E\u0629 \U0001F680 e\u0301 "
                                 "\u05E9\u05DC\u05D5\u05DD \u00C5ngstr\u00F6m \u2014 \u20AC5");
    }
    void typesExactlyAndRestoresTheMap() {
        QFETCH(QString, text);
        const auto mapBefore = xKeyboardProbe::keymap();
        QVERIFY(mapBefore);
        const auto app = XFakeApp::open();
        QVERIFY(app);
        auto keyboard = X11TypingKeyboard::open(static_cast<std::int32_t>(::getpid()));
        QVERIFY(keyboard);
        QVERIFY(!keyboard->spareKeycodes().empty());
        if (QByteArray(QTest::currentDataTag()).startsWith("more distinct")) {
            QVERIFY(distinctBeyondAscii(text) > 2 * keyboard->spareKeycodes().size());
        }

        const std::optional<bool> typed = XTestTyping::type(text.toStdString(), fieldOf(*app), *keyboard);
        keyboard.reset();
        QCOMPARE(typed, std::optional<bool>(true));
        QCOMPARE(QString::fromStdString(app->text()), text);
        QCOMPARE(xKeyboardProbe::keymap(), mapBefore);
    }

    void capsLockChangesNothing() {
        QVERIFY(xKeyboardProbe::setCapsLock(true));
        const auto app = XFakeApp::open();
        QVERIFY(app);
        auto keyboard = X11TypingKeyboard::open(static_cast<std::int32_t>(::getpid()));
        QVERIFY(keyboard);
        const QString text = QString::fromUtf8("Hello World, caps: abc XYZ \u00FCber \u00E9t\u00E9 \u4FEE");
        const std::optional<bool> typed = XTestTyping::type(text.toStdString(), fieldOf(*app), *keyboard);
        keyboard.reset();
        const std::optional<bool> stillOn = xKeyboardProbe::capsLock();
        QVERIFY(xKeyboardProbe::setCapsLock(false));
        QCOMPARE(typed, std::optional<bool>(true));
        QCOMPARE(QString::fromStdString(app->text()), text);
        QCOMPARE(stillOn, std::optional<bool>(true));
    }

    // The app takes 30 characters and then no more: typing fails once the field has not
    // changed for the stall limit, and every spare keycode has its own mapping again.
    void anAppThatStopsTakingKeysLeavesTheMapAsItWas() {
        const auto mapBefore = xKeyboardProbe::keymap();
        QVERIFY(mapBefore);
        const auto app = XFakeApp::open(30);
        QVERIFY(app);
        auto keyboard = X11TypingKeyboard::open(static_cast<std::int32_t>(::getpid()));
        QVERIFY(keyboard);
        XTestTyping::Pace pace;
        pace.stall = std::chrono::milliseconds(500);
        const std::optional<bool> typed = XTestTyping::type(cjk(200, 37).toStdString(), fieldOf(*app), *keyboard, pace);
        QCOMPARE(typed, std::optional<bool>(false));
        QCOMPARE(app->length(), 30L);
        // Given back when typing failed, before the keyboard ends.
        QCOMPARE(xKeyboardProbe::keymap(), mapBefore);
        keyboard.reset();
        QCOMPARE(xKeyboardProbe::keymap(), mapBefore);
    }

    // A driver that ends on a signal while typing holds spare keycodes bound gives them back.
    void boundKeycodesAreGivenBackWhenTheDriverEnds() {
        const auto mapBefore = xKeyboardProbe::keymap();
        auto keyboard = X11TypingKeyboard::open(static_cast<std::int32_t>(::getpid()));
        QVERIFY(keyboard);
        const std::uint8_t spare = keyboard->spareKeycodes().front();
        QVERIFY(keyboard->bind({{spare, 0x01004FEE}}));
        QVERIFY(xKeyboardProbe::keymap() != mapBefore);
        X11TypingKeyboard::restoreOnExit();
        QCOMPARE(xKeyboardProbe::keymap(), mapBefore);
        // Nothing is bound after the driver began to end.
        QVERIFY(!keyboard->bind({{spare, 0x01004FEE}}));
        QCOMPARE(xKeyboardProbe::keymap(), mapBefore);
    }
};

QTEST_GUILESS_MAIN(X11TypingTest)
#include "tst_X11Typing.moc"
