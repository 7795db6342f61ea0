#pragma once

#include "VeltruneSetup/dashboard/DashboardSection.h"

#include <QObject>

namespace veltrune {

// Which dashboard section is shown. The app makes one when it starts and keeps it for the life of
// the process; the sidebar, the menu's Ctrl+1…Ctrl+5 and "Show Pairing Code" write it, the
// dashboard reads it to choose the page. Leaving the dashboard keeps the section, so the
// dashboard comes back on it. Main thread only.
class AppRouter : public QObject {
    Q_OBJECT
public:
    explicit AppRouter(QObject* parent = nullptr);

    DashboardSection section() const { return m_section; }
    // Selects `section`; sectionChanged() follows only when it differs from the current one.
    void setSection(DashboardSection section);

Q_SIGNALS:
    void sectionChanged(DashboardSection section);

private:
    DashboardSection m_section = DashboardSection::thisMac;
};

} // namespace veltrune
