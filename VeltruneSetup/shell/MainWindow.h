#pragma once

#include <QMainWindow>

namespace veltrune {

class AppCommands;
class AppRouter;
class RootView;
class SetupStore;

// The app's one window: "Veltrune", at least 860 by 620, first 980 by 720, with the menu
// commands and the root view. Closing it ends the app. It takes the keyboard when it first shows
// (the app finished launching) and again whenever a sheet or alert over it closes, so the menu's
// shortcuts work without a click even where the desktop does not focus new windows.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    static constexpr QSize minimumContentSize{860, 620};
    static constexpr QSize defaultContentSize{980, 720};

    MainWindow(SetupStore& store, AppRouter& router, QWidget* parent = nullptr);

    RootView* rootView() const { return m_root; }
    AppCommands* commands() const { return m_commands; }
    // Brings the window to the front (a second launch, a link).
    void raiseToFront();

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // raiseToFront() once the current events are handled (after the desktop's own shuffling).
    void activateSoon();

    bool m_activatedOnce = false;
    RootView* m_root;
    AppCommands* m_commands;
};

} // namespace veltrune
