#pragma once

#include "VeltruneSetup/dashboard/DashboardSection.h"

#include <QSplitter>

namespace veltrune {

class AppRouter;
class DashboardSidebar;
class IdentityHolder;
class SetupStore;
class VTConnectionBanner;

// The dashboard: a sidebar of the five sections beside the detail column, which shows the
// connection banner above the page of the router's section. Choosing a section (the sidebar, the
// menu's Ctrl+1…Ctrl+5, "Show Pairing Code") goes through the router; each change makes the new
// section's page afresh (makeDashboardPage) and destroys the old one. The sidebar can be dragged
// between 190 and 260 points wide and starts at 210.
//
// The keyboard focus goes to the sidebar's list when the dashboard first shows and after every
// section change (the old page and the control focused in it are gone), so the arrow keys move
// between sections at once. Tab follows reading order: the sidebar, the banner, then the page.
class DashboardView : public QSplitter {
    Q_OBJECT
public:
    DashboardView(SetupStore& store, AppRouter& router, QWidget* parent = nullptr);

    SetupStore& store() const { return m_store; }
    AppRouter& router() const { return m_router; }

    DashboardSidebar* sidebar() const { return m_sidebar; }
    // The page shown now, and the holder that replaces it when the section changes.
    QWidget* currentPage() const;
    IdentityHolder* pageHolder() const { return m_pages; }
    VTConnectionBanner* connectionBanner() const { return m_banner; }

protected:
    bool focusNextPrevChild(bool next) override;

private:
    void sync();
    // Gives the sidebar's list the keyboard focus, once the dashboard is on screen.
    void focusSections();

    SetupStore& m_store;
    AppRouter& m_router;
    DashboardSidebar* m_sidebar;
    QWidget* m_detail;
    VTConnectionBanner* m_banner;
    IdentityHolder* m_pages;
};

} // namespace veltrune
