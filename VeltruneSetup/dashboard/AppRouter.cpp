/*
 * Holds the shown section; setSection emits sectionChanged only on a real change, so choosing the
 * current section again stays silent.
 */
#include "VeltruneSetup/dashboard/AppRouter.h"

namespace veltrune {

AppRouter::AppRouter(QObject* parent) : QObject(parent) {}

void AppRouter::setSection(DashboardSection section) {
    if (section == m_section) {
        return;
    }
    m_section = section;
    Q_EMIT sectionChanged(section);
}

} // namespace veltrune
