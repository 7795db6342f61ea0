/*
 * Factory functions that construct the dashboard's shared panels and sheets from the store. Pages
 * that call them see only these signatures and plain QWidget pointers, never the panel classes
 * themselves.
 */
#include "VeltruneSetup/dashboard/PanelSlots.h"

#include "VeltruneSetup/dashboard/TelegramSection.h"

#include "VeltruneSetup/panels/ClientsSection.h"
#include "VeltruneSetup/panels/FoldersPanel.h"
#include "VeltruneSetup/panels/PairingPanel.h"
#include "VeltruneSetup/panels/ProvidersPanel.h"
#include "VeltruneSetup/panels/VTConnectionProblemCard.h"
#include "VeltruneSetup/panels/VTKeepAwakeSheet.h"
#include "VeltruneSetup/panels/VTStepUpHost.h"

#include "hosted/store/SetupStore.h"

namespace veltrune {

QWidget* makeConnectionProblemCard(SetupStore& store, bool showsFailure) {
    return new VTConnectionProblemCard(store, showsFailure);
}

void openKeepAwakeSheet(SetupStore& store, QWidget* parent) {
    // No pointer to the sheet is kept here. It is created over parent and opened at once.
    auto* sheet = new VTKeepAwakeSheet(store, parent);
    sheet->open();
}

// The created object is not stored. Its lifetime is left to how VTStepUpHost ties itself to host.
void attachStepUpHost(SetupStore& store, QWidget* host) { new VTStepUpHost(store, host); }

QWidget* makePairingPanel(SetupStore& store) {
    // The devices page offers no download: whoever pairs from here has the app.
    return new PairingPanel(store, false);
}

QWidget* makeClientsSection() { return new ClientsSection; }

QWidget* makeTelegramSection(SetupStore& store) {
    return new TelegramSection(store);
}

QWidget* makeFoldersPanel(SetupStore& store) { return new FoldersPanel(store); }

QWidget* makeProvidersPanel(SetupStore& store) { return new ProvidersPanel(store); }

} // namespace veltrune
