#pragma once

#include <QMainWindow>

namespace veltrune {

class AppCommands;
class AppRouter;
class RootView;
class SetupStore;

// The app's one window: "Veltrune", at least 860 by 620, first 980 by 720, with the menu
// commands and the root view. Closing it ends the app.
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

private:
    RootView* m_root;
    AppCommands* m_commands;
};

} // namespace veltrune
