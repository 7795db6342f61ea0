// X Test typing on a real X display (the test's own virtual one) into a small X client that
// stands in for the app: the text arrives exactly, in several batches when it holds more
// distinct characters beyond the map than there are spare keycodes, Caps Lock left on changes
// nothing, and the keyboard map afterwards is the map before, also when the app stops taking
// keys midway. Not one key reaches another app's window that takes the focus part-way; the
// app's window is found however deep it is nested; another client's change of a keycode
// survives typing; a field that shows other text fails at once; Bounce Keys and Slow Keys
// are waited out. Layouts people use (two groups, a Shift key that switches groups) and a
// person who changes the keyboard state while typing goes on.
#include "desktop-driver/keys/X11TypingKeyboard.h"
#include "desktop-driver/keys/XTestKeySender.h"
#include "desktop-driver/keys/XTestTyping.h"
#include "desktop-driver/protocol/DriverError.h"
#include "tests/support/keyboard/XFakeApp.h"
#include "tests/support/keyboard/XKeyboardGrabber.h"
#include "tests/support/keyboard/XKeyboardProbe.h"

#include <QDBusConnection>
#include <QtTest>

#include <atomic>
#include <set>
#include <thread>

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

QString asciiLines(int lines) {
    QString text;
    for (int line = 0; line < lines; ++line) {
        text += QStringLiteral("Line %1 of the message, typed as keys.\n").arg(line);
    }
    return text;
}

std::unique_ptr<X11TypingKeyboard> keyboardOfTest() {
    return X11TypingKeyboard::open(static_cast<std::int32_t>(::getpid()));
}

// Waits until the app has taken every key sent so far: its text has not changed for a while.
void settled(const XFakeApp& app) {
    std::string last = app.text();
    for (int quiet = 0; quiet < 10;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const std::string now = app.text();
        quiet = now == last ? quiet + 1 : 0;
        last = now;
    }
}

// What the person at the keyboard does while typing goes on.
enum class Person { nothing, holdsTheGroupSwitch, locksTheSecondGroup, pressesCapsLock };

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

Q_DECLARE_METATYPE(Person)
Q_DECLARE_METATYPE(XKeyboardGrabber::Device)

// The screen saver of a desktop that locked the screen, on the session bus.
class LockedScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public Q_SLOTS:
    bool GetActive() { return true; }
};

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

    void cleanup() {
        QVERIFY(xKeyboardProbe::setLayout({"-layout", "us", "-option", ""}));
        QVERIFY(xKeyboardProbe::setCapsLock(false));
        QVERIFY(xKeyboardProbe::lockGroup(0));
    }

    void textWithAControlCharacterIsRefusedBeforeAnyKey_data() {
        QTest::addColumn<QString>("text");
        QTest::addRow("C1 next line") << QString::fromUtf8("one\u0085two");
        QTest::addRow("C1 control sequence introducer beyond the map") << QString::fromUtf8("\u4FEE \u009B0m");
        QTest::addRow("escape") << QString::fromUtf8("a\x1b[0m");
    }
    void textWithAControlCharacterIsRefusedBeforeAnyKey() {
        QFETCH(QString, text);
        const auto mapBefore = xKeyboardProbe::keymap();
        const auto app = XFakeApp::open();
        QVERIFY(app);
        auto keyboard = X11TypingKeyboard::open(static_cast<std::int32_t>(::getpid()));
        QVERIFY(keyboard);
        QCOMPARE(XTestTyping::type(text.toStdString(), fieldOf(*app), *keyboard), std::optional<bool>(false));
        keyboard.reset();
        settled(*app);
        QCOMPARE(app->text(), std::string());
        QCOMPARE(xKeyboardProbe::keymap(), mapBefore);
    }

    // Layouts people use, and a person who changes the keyboard state while the text is typed:
    // the text arrives exactly or typing ends with an error, never in another layout, and the
    // keyboard is left as the person would have it.
    void theKeyboardIsLeftAsThePersonWouldHaveIt_data() {
        QTest::addColumn<QStringList>("layout");
        QTest::addColumn<bool>("capsBefore");
        QTest::addColumn<int>("groupBefore");
        QTest::addColumn<Person>("person");
        QTest::addColumn<bool>("completes");
        QTest::addColumn<bool>("capsAfter");
        QTest::addColumn<int>("groupAfter");
        const QStringList usRu{"-layout", "us,ru", "-option", ""};
        QTest::addRow("left Shift switches groups: still X Test on the right Shift")
            << QStringList{"-layout", "us,ru", "-option", "grp:lshift_toggle"} << false << 0 << Person::nothing
            << true << false << 0;
        QTest::addRow("us,ru with ru locked") << usRu << true << 1 << Person::nothing << true << true << 1;
        QTest::addRow("a held group-switch key is waited for")
            << QStringList{"-layout", "us,ru", "-option", "grp:switch"} << false << 0 << Person::holdsTheGroupSwitch
            << true << false << 0;
        QTest::addRow("a group locked part-way ends typing") << usRu << false << 0 << Person::locksTheSecondGroup
                                                             << false << false << 1;
        QTest::addRow("Caps Lock turned off part-way stays off")
            << usRu << true << 0 << Person::pressesCapsLock << true << false << 0;
        QTest::addRow("Caps Lock turned on part-way stays on")
            << usRu << false << 1 << Person::pressesCapsLock << true << true << 1;
    }
    void theKeyboardIsLeftAsThePersonWouldHaveIt() {
        QFETCH(QStringList, layout);
        QFETCH(bool, capsBefore);
        QFETCH(int, groupBefore);
        QFETCH(Person, person);
        QFETCH(bool, completes);
        QFETCH(bool, capsAfter);
        QFETCH(int, groupAfter);
        std::vector<std::string> arguments;
        for (const QString& argument : layout) {
            arguments.push_back(argument.toStdString());
        }
        QVERIFY(xKeyboardProbe::setLayout(arguments));
        QVERIFY(xKeyboardProbe::setCapsLock(capsBefore));
        QVERIFY(xKeyboardProbe::lockGroup(groupBefore));
        const auto mapBefore = xKeyboardProbe::keymap();
        const auto app = XFakeApp::open();
        QVERIFY(app);
        auto keyboard = X11TypingKeyboard::open(static_cast<std::int32_t>(::getpid()));
        QVERIFY(keyboard);

        QString text;
        for (int line = 0; line < 30; ++line) {
            text += QString::fromUtf8("Hello world, %1 quick foxes \u00E9t\u00E9 \u4FEE;\n").arg(line);
        }
        std::thread release;
        if (person == Person::holdsTheGroupSwitch) {
            QVERIFY(xKeyboardProbe::key(0xff7e, true));  // Mode_switch: the other group while held
            release = std::thread([] {
                std::this_thread::sleep_for(std::chrono::milliseconds(400));
                xKeyboardProbe::key(0xff7e, false);
            });
        }
        // Once the app has taken a few hundred characters, the person acts (after every key
        // sent has arrived, so that none of them can be touched by it). Typing keeps within
        // `maxAhead` characters of what the field shows, so the field shows 200 before more than
        // 300 have gone out and the person acts with most of the text still to be typed, however
        // far the app falls behind on a busy machine. With the usual 1,000 an app that has
        // shown nothing yet lets every key of this text go out first, and the person would act
        // only once typing is over.
        XTestTyping::Pace pace;
        pace.maxAhead = 100;
        AtspiTyping::Field field = fieldOf(*app);
        long shownWhenActed = -1;
        field.length = [&] {
            const long length = app->length();
            if (shownWhenActed < 0 && length >= 200) {
                settled(*app);
                shownWhenActed = app->length();
                if (person == Person::locksTheSecondGroup) {
                    xKeyboardProbe::lockGroup(1);
                } else if (person == Person::pressesCapsLock) {
                    xKeyboardProbe::key(0xffe5, true);  // Caps_Lock
                    xKeyboardProbe::key(0xffe5, false);
                }
            }
            return std::optional<long>(app->length());
        };
        std::optional<bool> typed;
        std::optional<DriverError> error;
        try {
            typed = XTestTyping::type(text.toStdString(), field, *keyboard, pace);
        } catch (const DriverError& thrown) {
            error = thrown;
        }
        keyboard.reset();
        if (release.joinable()) {
            release.join();
        }
        settled(*app);
        const QString arrived = QString::fromStdString(app->text());
        if (person == Person::locksTheSecondGroup || person == Person::pressesCapsLock) {
            // Part-way: once the keys sent had arrived, the field still lacked some of the text.
            QVERIFY(shownWhenActed >= 200 && shownWhenActed < text.size());
        }
        if (completes) {
            QCOMPARE(typed, std::optional<bool>(true));
            QCOMPARE(arrived, text);
        } else {
            QCOMPARE(error, std::optional<DriverError>(DriverError::keyboardChangedWhileTyping()));
            QVERIFY(arrived.size() < text.size());
            QCOMPARE(arrived, text.left(arrived.size()));
        }
        QCOMPARE(xKeyboardProbe::capsLock(), std::optional<bool>(capsAfter));
        QCOMPARE(xKeyboardProbe::lockedGroup(), std::optional<int>(groupAfter));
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

    // Another app's window takes the focus part-way: it gets no key at all, typing stops at
    // once with the focus error, and the spare keycodes have their own mapping back.
    void focusTakenPartWayStopsEveryKey_data() {
        QTest::addColumn<QString>("text");
        QTest::addRow("ASCII with line breaks") << asciiLines(400);
        QTest::addRow("beyond the map, in batches") << cjk(3000, 37);
    }
    void focusTakenPartWayStopsEveryKey() {
        QFETCH(QString, text);
        const auto mapBefore = xKeyboardProbe::keymap();
        const auto app = XFakeApp::open();
        QVERIFY(app);
        auto keyboard = keyboardOfTest();
        QVERIFY(keyboard);
        std::unique_ptr<XFakeApp> other;
        std::atomic<bool> typing{true};
        std::thread taker([&] {
            while (typing && app->length() < 200) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            XFakeApp::Options options;
            options.ownedByTest = false;
            other = XFakeApp::open(options);
        });
        // Slow enough that the other window comes while keys are still owed.
        XTestTyping::Pace pace;
        pace.flushEvery = 10;
        pace.maxAhead = 20;
        std::optional<DriverError> error;
        try {
            XTestTyping::type(text.toStdString(), fieldOf(*app), *keyboard, pace);
        } catch (const DriverError& thrown) {
            error = thrown;
        }
        typing = false;
        taker.join();
        QVERIFY(other);
        // The keys sent before the focus moved may still be on their way to the app: its answer
        // to a ping comes after every one of them. Nothing arrives after that.
        QVERIFY(keyboard->caughtUp(true));
        const long shown = app->length();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        QCOMPARE(error, std::optional<DriverError>(DriverError::focusLostWhileTyping()));
        QCOMPARE(other->keyPresses(), 0L);
        QVERIFY(shown >= 200 && shown < text.size());
        QCOMPARE(app->length(), shown);
        QCOMPARE(xKeyboardProbe::keymap(), mapBefore);
    }

    // A program that holds the keyboard as screen lockers do, the focus left on the app, gets
    // no key by any path (X Test typing, the registry's keys, a single key): each ends with
    // the error once the grab outlasts a moment. One that lets go within it gets none either,
    // and the text arrives exactly.
    void aHeldKeyboardGetsNoKey_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("holdMs");  // -1: held until the end
        QTest::addColumn<XKeyboardGrabber::Device>("device");
        const auto keyboard = XKeyboardGrabber::Device::keyboard;
        QTest::addRow("X Test typing") << "typing" << -1 << keyboard;
        QTest::addRow("X Test typing, let go after 300 ms") << "typing" << 300 << keyboard;
        QTest::addRow("X Test typing, a menu left open holding the pointer")
            << "typing" << -1 << XKeyboardGrabber::Device::pointer;
        QTest::addRow("the registry's keys") << "registry" << -1 << keyboard;
        QTest::addRow("a single key") << "key" << -1 << keyboard;
    }
    void aHeldKeyboardGetsNoKey() {
        QFETCH(QString, path);
        QFETCH(int, holdMs);
        QFETCH(XKeyboardGrabber::Device, device);
        const auto app = XFakeApp::open();
        QVERIFY(app);
        const auto pid = static_cast<std::int32_t>(::getpid());
        auto keyboard = keyboardOfTest();
        QVERIFY(keyboard);
        const auto grabber = XKeyboardGrabber::start(std::chrono::milliseconds(0),
                                                     holdMs < 0 ? std::nullopt
                                                                : std::optional(std::chrono::milliseconds(holdMs)),
                                                     device);
        QVERIFY(grabber && grabber->grabbed());
        const std::string text = asciiLines(3).toStdString();
        std::optional<DriverError> error;
        std::optional<bool> typed;
        try {
            if (path == "typing") {
                typed = XTestTyping::type(text, fieldOf(*app), *keyboard);
            } else if (path == "registry") {
                typed = AtspiTyping::registryKeys(pid).text("typed");
            } else {
                QCOMPARE(XTestKeySender().post(53, pid, 0), KeySender::Outcome::keyboardHeld);
            }
        } catch (const DriverError& thrown) {
            error = thrown;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        QCOMPARE(grabber->keyPresses(), 0L);
        if (holdMs < 0) {
            QCOMPARE(app->keyPresses(), 0L);
            if (path != "key") {
                QCOMPARE(error, std::optional(DriverError::keyboardHeld(DriverError::composeFailed())));
            }
        } else {
            QCOMPARE(typed, std::optional<bool>(true));
            QCOMPARE(app->text(), text);
        }
    }

    // A screen saver that tells the screen is locked: no key goes out.
    void aLockedScreenGetsNoKey() {
        LockedScreenSaver saver;
        QDBusConnection bus = QDBusConnection::sessionBus();
        QVERIFY(bus.registerObject("/org/freedesktop/ScreenSaver", &saver, QDBusConnection::ExportAllSlots));
        QVERIFY(bus.registerService("org.freedesktop.ScreenSaver"));
        const auto app = XFakeApp::open();
        QVERIFY(app);
        // Asked from a thread of its own: this one answers for the screen saver.
        std::atomic<int> outcome{-1};
        std::thread sender([&outcome] {
            outcome = static_cast<int>(XTestKeySender().post(53, static_cast<std::int32_t>(::getpid()), 0));
        });
        QTRY_VERIFY_WITH_TIMEOUT(outcome >= 0, 5000);
        sender.join();
        bus.unregisterService("org.freedesktop.ScreenSaver");
        bus.unregisterObject("/org/freedesktop/ScreenSaver");
        QCOMPARE(outcome.load(), static_cast<int>(KeySender::Outcome::screenLocked));
        QCOMPARE(app->keyPresses(), 0L);
    }

    // The app's window is found, and pinged before and after each change of the map, however
    // deep a window manager nests it.
    void theAppIsPingedHoweverDeepItsWindow_data() {
        QTest::addColumn<int>("depth");
        QTest::addRow("a child of the root") << 1;
        QTest::addRow("inside a frame and a wrapper") << 3;
    }
    void theAppIsPingedHoweverDeepItsWindow() {
        QFETCH(int, depth);
        XFakeApp::Options options;
        options.depth = depth;
        const auto app = XFakeApp::open(options);
        QVERIFY(app);
        auto keyboard = keyboardOfTest();
        QVERIFY(keyboard);
        const QString text = cjk(60, 37);
        QCOMPARE(XTestTyping::type(text.toStdString(), fieldOf(*app), *keyboard), std::optional<bool>(true));
        QCOMPARE(QString::fromStdString(app->text()), text);
        QVERIFY(app->pings() >= 6);
    }

    // A process without a window that answers pings has not caught up.
    void noWindowFoundIsNotCaughtUp() {
        const auto app = XFakeApp::open();
        QVERIFY(app);
        auto keyboard = X11TypingKeyboard::open(static_cast<std::int32_t>(::getppid()));
        QVERIFY(keyboard);
        QVERIFY(!keyboard->caughtUp(false));
        QVERIFY(!keyboard->caughtUp(true));
    }

    // Another client changes a keycode among the spare ones again and again while typing
    // binds them: not one of its changes is undone.
    void anotherClientsKeycodeChangeSurvives() {
        auto keyboard = keyboardOfTest();
        QVERIFY(keyboard);
        const std::vector<std::uint8_t> spare = keyboard->spareKeycodes();
        int between = 0;
        for (int keycode = spare.front() + 1; keycode < spare.back() && between == 0; ++keycode) {
            if (std::find(spare.begin(), spare.end(), keycode) == spare.end()) {
                between = keycode;
            }
        }
        if (between == 0) {
            QSKIP("the spare keycodes have no other keycode between them");
        }
        const auto app = XFakeApp::open();
        QVERIFY(app);
        xKeyboardProbe::KeycodeFlipper flipper(between);
        const QString text = cjk(3000, 37);
        const std::optional<bool> typed = XTestTyping::type(text.toStdString(), fieldOf(*app), *keyboard);
        flipper.stop();
        QCOMPARE(typed, std::optional<bool>(true));
        QVERIFY(flipper.flips() > 50);
        QCOMPARE(flipper.undone(), 0L);
    }

    // A field that shows a character other than the one typed fails at once, not after the
    // field stopped changing, and nothing more is typed.
    void otherTextInTheFieldFailsAtOnce() {
        XFakeApp::Options options;
        options.typed = 'x';
        options.shown = 'y';
        options.wrongAfter = 50;
        const auto app = XFakeApp::open(options);
        QVERIFY(app);
        auto keyboard = keyboardOfTest();
        QVERIFY(keyboard);
        XTestTyping::Pace pace;
        pace.stall = std::chrono::seconds(20);
        QString text;
        for (int index = 0; index < 300; ++index) {
            text += QStringLiteral("max box %1 ").arg(index);
        }
        QElapsedTimer timer;
        timer.start();
        const std::optional<bool> typed = XTestTyping::type(text.toStdString(), fieldOf(*app), *keyboard, pace);
        QCOMPARE(typed, std::optional<bool>(false));
        QVERIFY2(timer.elapsed() < 10000, "waited for the field to stop changing");
        QVERIFY(app->length() < text.size());
    }

    // Bounce Keys, Slow Keys and Sticky Keys on: the text arrives exactly, and the settings stay
    // as they were. The display's Bounce Keys timer may fire late (on a busy machine it fired
    // after the wait for it had ended): played by sending a press of the key released last a
    // good deal before the delay has passed, so that the display surely ignores it at first.
    void accessXDelaysAreWaitedOut_data() {
        QTest::addColumn<int>("bounceKeys");
        QTest::addColumn<int>("slowKeys");
        QTest::addColumn<bool>("stickyKeys");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("bounceMarginMs");
        const int margin = static_cast<int>(AccessXPacing::margin.count());
        const QString bounced = QStringLiteral("hello, all good: 1001 balloons AA aA Aa");
        QTest::addRow("Bounce Keys") << 300 << 0 << false << bounced << margin;
        QTest::addRow("Bounce Keys, the timer firing late") << 300 << 0 << false << bounced << -250;
        QTest::addRow("Slow Keys") << 0 << 40 << false << QString::fromUtf8("Hello, all good 修") << margin;
        QTest::addRow("both") << 100 << 120 << false << QStringLiteral("Aa 1001") << margin;
        QTest::addRow("Sticky Keys") << 0 << 0 << true << QStringLiteral("Hello World, ABC def GHi") << margin;
    }
    void accessXDelaysAreWaitedOut() {
        QFETCH(int, bounceKeys);
        QFETCH(int, slowKeys);
        QFETCH(bool, stickyKeys);
        QFETCH(QString, text);
        QFETCH(int, bounceMarginMs);
        const auto app = XFakeApp::open();
        QVERIFY(app);
        QVERIFY(xKeyboardProbe::setAccessX(bounceKeys, slowKeys, stickyKeys));
        const auto settings = xKeyboardProbe::accessX();
        auto keyboard = X11TypingKeyboard::open(static_cast<std::int32_t>(::getpid()),
                                                std::chrono::milliseconds(bounceMarginMs));
        QVERIFY(keyboard);
        const std::optional<bool> typed = XTestTyping::type(text.toStdString(), fieldOf(*app), *keyboard);
        keyboard.reset();
        const auto settingsAfter = xKeyboardProbe::accessX();
        QVERIFY(xKeyboardProbe::setAccessX(0, 0));
        QCOMPARE(QString::fromStdString(app->text()), text);
        QCOMPARE(typed, std::optional<bool>(true));
        QCOMPARE(settingsAfter, settings);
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
