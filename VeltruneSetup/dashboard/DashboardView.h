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

private:
    void sync();

    SetupStore& m_store;
    AppRouter& m_router;
    DashboardSidebar* m_sidebar;
    QWidget* m_detail;
    VTConnectionBanner* m_banner;
    IdentityHolder* m_pages;
};

} // namespace veltrune
