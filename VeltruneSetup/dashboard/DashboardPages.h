#pragma once

#include "VeltruneSetup/dashboard/DashboardSection.h"

class QWidget;

namespace veltrune {

class SetupStore;

// THE PAGE FACTORY: the one place that says which page each dashboard section shows. The
// dashboard calls it each time the section changes; the page is new, with its own view-local
// state at its initial values, and is destroyed when another section is chosen.
QWidget* makeDashboardPage(DashboardSection section, SetupStore& store);

} // namespace veltrune
