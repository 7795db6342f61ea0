// The screen harness itself: store changes reach a screen's sync(), finders, input helpers,
// alerts and the light/dark pictures.
#include "tests/support/screens/ScreenHarness.h"

#include "VeltruneSetup/components/AlertPresenter.h"
#include "VeltruneSetup/components/VTButton.h"
#include "VeltruneSetup/components/VTText.h"

#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

using namespace veltrune;
using namespace veltrune::test;

namespace {

// The smallest screen: a title that follows the store, a field and a button.
class TinyScreen : public QWidget {
public:
    // Builds the children first and only then connects to the store and calls sync() once. This
    // way the title and the button are correct before any changed() arrives. The button starts
    // disabled because the field starts empty.
    explicit TinyScreen(SetupStore& store) : m_store(store) {
        auto* layout = new QVBoxLayout(this);
        m_title = new VTText(QString(), TextStyle::title, this);
        m_title->setObjectName(QStringLiteral("titleText"));
        m_field = new QLineEdit(this);
        m_field->setObjectName(QStringLiteral("nameField"));
        m_field->setAccessibleName(QStringLiteral("Name"));
        m_button = new VTButton(QStringLiteral("Continue"), VTButton::Style::borderedProminent);
        m_button->setObjectName(QStringLiteral("continueButton"));
        layout->addWidget(m_title);
        layout->addWidget(m_field);
        layout->addWidget(m_button);
        // The count only grows on clicked() emissions, which a disabled button does not send.
        connect(m_button, &QAbstractButton::clicked, this, [this] { ++clicks; });
        // Store changes reach this screen only through changed(), which the harness delivers in
        // settle().
        connect(&store, &SetupStore::changed, this, &TinyScreen::sync);
        sync();
    }
    void sync() {
        m_title->setText(m_store.user() ? m_store.user()->email : QStringLiteral("Signed out"));
        // The button follows the field only when sync() runs, not on each keystroke.
        m_button->setEnabled(!m_field->text().isEmpty());
    }
    int clicks = 0;

private:
    SetupStore& m_store;
    VTText* m_title;
    QLineEdit* m_field;
    VTButton* m_button;
};

} // namespace

class ScreenHarnessTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The new user is invisible until settle(): setUser only changes the published state, and the
    // coalesced changed() that drives sync() is delivered by the harness.
    void storeChangesReachTheScreen() {
        ScreenHarness h;
        auto* screen = new TinyScreen(h.store());
        h.show(screen);
        QVERIFY(showsText(h.window(), QStringLiteral("Signed out")));
        h.store().setUser(StoreFixture::defaultUser());
        h.settle();
        QVERIFY(showsText(h.window(), StoreFixture::defaultUser().email));
    }

    void findersAndInput() {
        ScreenHarness h;
        auto* screen = new TinyScreen(h.store());
        h.show(screen);
        auto* field = byObjectName<QLineEdit>(h.window(), QStringLiteral("nameField"));
        QVERIFY(field);
        QCOMPARE(byAccessibleName(h.window(), QStringLiteral("Name")), field);
        typeText(field, QStringLiteral("Ada"));
        QCOMPARE(field->text(), QStringLiteral("Ada"));
        // typeText does not trigger sync(), so the call here enables the button. Without it the
        // click would hit a disabled button and clicks would stay 0.
        screen->sync();
        click(button(h.window(), QStringLiteral("Continue")));
        QCOMPARE(screen->clicks, 1);
    }

    void alertsAreRecordedAndAnswered() {
        ScreenHarness h;
        auto* screen = new TinyScreen(h.store());
        h.show(screen);
        // Starts at a value that no button index takes, so the final comparison proves the
        // callback ran with the chosen index.
        int choice = -2;
        AlertPresenter::current().present(
            screen,
            Alert{QStringLiteral("Sign out?"), {},
                  {AlertButton{QStringLiteral("Cancel"), AlertButton::Role::cancel, false},
                   AlertButton{QStringLiteral("Sign out"), AlertButton::Role::destructive, false}}},
            [&choice](int chosen) { choice = chosen; });
        // The recording presenter holds the alert as open without showing anything. choose()
        // answers by button title and passes that button's index, here 1 for the second button,
        // after which the alert is no longer open.
        QCOMPARE(h.alerts().open().size(), 1);
        QCOMPARE(h.alerts().last().message, QStringLiteral("Sign out?"));
        QVERIFY(h.alerts().choose(QStringLiteral("Sign out")));
        QCOMPARE(choice, 1);
        QVERIFY(h.alerts().open().isEmpty());
    }

    void alertOfAGoneScreenIsNoLongerOpen() {
        ScreenHarness h;
        auto* screen = new TinyScreen(h.store());
        h.show(screen);
        AlertPresenter::current().present(screen, Alert{QStringLiteral("Leave setup?"), {}, {}}, [](int) {});
        // Closing destroys the screen that the alert was presented on, and the presenter must then
        // drop the alert from open() even though no button was chosen.
        h.close();
        QVERIFY(h.alerts().open().isEmpty());
    }

    // snapshot() writes the light picture first, then the dark one, and restores the appearance
    // the harness was built with, which the last check confirms.
    void snapshotsInBothAppearances() {
        ScreenHarness h;
        h.show(new TinyScreen(h.store()), QSize(320, 200));
        const QStringList paths = h.snapshot(QStringLiteral("harness-tiny"));
        QCOMPARE(paths.size(), 2);
        for (const QString& path : paths) {
            QVERIFY2(QFile::exists(path), qPrintable(path));
        }
        QVERIFY(paths[0].endsWith(QStringLiteral("harness-tiny-light.png")));
        QVERIFY(paths[1].endsWith(QStringLiteral("harness-tiny-dark.png")));
        QCOMPARE(h.ui().env().colorScheme(), ColorScheme::light);
    }
};

QTEST_MAIN(ScreenHarnessTest)
#include "tst_ScreenHarness.moc"
