#pragma once

#include "VeltruneSetup/dashboard/DashboardSection.h"

#include <QWidget>

#include <array>

class QListWidget;

namespace veltrune {

class AppRouter;
class SetupStore;
class VTStatusDot;
class VTText;

// The dashboard's sidebar: one row per section (symbol, title, live badge) in a single-selection
// list bound to the router, and the app's version pinned under it. The selection follows the
// router; choosing a row moves the router; a selection that would become empty is put back, so a
// section is always highlighted.
class DashboardSidebar : public QWidget {
    Q_OBJECT
public:
    DashboardSidebar(SetupStore& store, AppRouter& router, QWidget* parent = nullptr);

    QListWidget* list() const { return m_list; }
    VTText* versionText() const { return m_version; }

    static constexpr int minimumWidth = 190;
    static constexpr int idealWidth = 210;
    static constexpr int maximumWidth = 260;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Row {
        QWidget* widget = nullptr;
        VTStatusDot* dot = nullptr;
        VTText* count = nullptr;
    };

    void sync();
    void selectionChanged();
    void applyListStyle();
    static int indexOf(DashboardSection section);

    SetupStore& m_store;
    AppRouter& m_router;
    QListWidget* m_list;
    VTText* m_version;
    std::array<Row, DashboardSections::allCases.size()> m_rows{};
};

} // namespace veltrune
