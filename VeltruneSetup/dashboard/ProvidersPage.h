#pragma once

#include "VeltruneSetup/components/VTPage.h"

namespace veltrune {

class SetupStore;
class VTButton;
class VTPendingLabel;

// The Providers page: the providers panel, "Re-check" (asks this Mac to check every provider;
// "Checking…" while it runs, off while the service lists no entry for this Mac), and a refresh of
// the providers each time the app becomes active while the page exists.
class ProvidersPage : public VTPage {
    Q_OBJECT
public:
    explicit ProvidersPage(SetupStore& store, QWidget* parent = nullptr);

    void sync();

    VTButton* recheckButton() const { return m_recheck; }

private:
    SetupStore& m_store;
    VTButton* m_recheck;
    VTPendingLabel* m_checking;
};

} // namespace veltrune
