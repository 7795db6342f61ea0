#pragma once

#include "tests/VeltruneSetup/components/support/TestUiEnv.h"
#include "tests/support/StoreFixture.h"
#include "tests/support/screens/RecordingAlertPresenter.h"
#include "tests/support/screens/ScreenFinders.h"

#include <QSize>
#include <QWidget>

#include <memory>

namespace veltrune {
class AppPalette;
}

namespace veltrune::test {

// Everything a screen test stands on: the store over the fakes (StoreFixture: arrange the fakes,
// then store()), the components' test environment (manual clock and scheduler, recording
// clipboard, announcements and links, C locale, UTC, no animations), the application palette
// following the appearance as in the app (what Qt draws itself: scroll bars, menus, dialogs), a
// recording alert presenter, and a window to show the screen in. Nothing waits in real time.
//
// The store's published state is set directly through TestStore's setters
// (`h.store().setMachine(...)`); settle() then delivers the coalesced changed() so the screens
// sync, and lets the store's detached tasks run to their next wait.
class ScreenHarness {
public:
    explicit ScreenHarness(ColorScheme scheme = ColorScheme::light);
    ~ScreenHarness();
    ScreenHarness(const ScreenHarness&) = delete;
    ScreenHarness& operator=(const ScreenHarness&) = delete;

    StoreFixture fixture;

    // The store, built on first use (arrange the fakes first).
    TestStore& store() { return fixture.store(); }
    TestUiEnv& ui() { return *m_ui; }
    RecordingAlertPresenter& alerts() { return m_alerts; }

    // Delivers pending changes and runs the store's tasks to their next wait.
    void settle();
    // Moves the components' clock forward (countdowns, timed states), then settles.
    void advance(double seconds);
    // The application became active (AppActivation::shared()), then settles.
    void activate();

    // Puts `screen` into a window of `size` painted with the background token, shows it and
    // settles. The window owns the screen; it is destroyed with the harness or by close().
    QWidget* show(QWidget* screen, QSize size = QSize(980, 720));
    QWidget* window() const { return m_window.get(); }
    // Destroys the window and the screen in it, then settles.
    void close();

    // Writes the shown window as <build>/snapshots/screens/<name>-light.png and -dark.png and
    // returns the two paths (the appearance in use afterwards is the one before the call).
    QStringList snapshot(const QString& name);
    // The same for another window or widget (a sheet, a dialog).
    QStringList snapshot(QWidget* widget, const QString& name);

private:
    std::unique_ptr<TestUiEnv> m_ui;
    std::unique_ptr<AppPalette> m_palette;
    RecordingAlertPresenter m_alerts;
    std::unique_ptr<QWidget> m_window;
};

} // namespace veltrune::test
