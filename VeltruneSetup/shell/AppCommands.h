#pragma once

#include <QObject>

#include <array>

class QAction;
class QMenuBar;
class QWidget;

namespace veltrune {

class AppRouter;
class SetupStore;

// The app's menu commands. File: "Add Folder…" (Ctrl+O, while this Mac is enrolled), "Show
// Pairing Code" (Ctrl+Shift+P, while signed in), "Uninstall Veltrune…" (always). View: "Refresh"
// (Ctrl+R, always) and the five dashboard sections (Ctrl+1…Ctrl+5, in the dashboard). Enabled
// states follow every store change; the commands keep no state of their own.
class AppCommands : public QObject {
    Q_OBJECT
public:
    // Fills `menuBar`; `window` is where the folder picker and the uninstaller's alerts appear.
    AppCommands(SetupStore& store, AppRouter& router, QMenuBar* menuBar, QWidget* window);

    QAction* addFolder() const { return m_addFolder; }
    QAction* showPairingCode() const { return m_showPairing; }
    QAction* uninstall() const { return m_uninstall; }
    QAction* refresh() const { return m_refresh; }
    const std::array<QAction*, 5>& sections() const { return m_sections; }

    void sync();

private:
    SetupStore& m_store;
    AppRouter& m_router;
    QWidget* m_window;
    QAction* m_addFolder;
    QAction* m_showPairing;
    QAction* m_uninstall;
    QAction* m_refresh;
    std::array<QAction*, 5> m_sections{};
};

} // namespace veltrune
