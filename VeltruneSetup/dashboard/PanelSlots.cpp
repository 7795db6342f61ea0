#include "VeltruneSetup/dashboard/PanelSlots.h"

#include "VeltruneSetup/components/VTText.h"
#include "VeltruneSetup/dashboard/TelegramSection.h"

#include "VeltruneSetup/panels/ClientsSection.h"
#include "VeltruneSetup/panels/FoldersPanel.h"
#include "VeltruneSetup/panels/PairingPanel.h"
#include "VeltruneSetup/panels/ProvidersPanel.h"
#include "VeltruneSetup/panels/VTConnectionProblemCard.h"
#include "VeltruneSetup/panels/VTKeepAwakeSheet.h"
#include "VeltruneSetup/panels/VTStepUpHost.h"

#include "hosted/store/SetupStore.h"

#include <QVBoxLayout>

namespace veltrune {

namespace {

// Stands where a panel of this build is still missing: its name in muted text.
QWidget* placeholder(const QString& objectName, const QString& text) {
    auto* widget = new QWidget;
    widget->setObjectName(objectName);
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(16, 16, 16, 16);
    auto* label = new VTText(text, TextStyle::callout);
    label->setColor(AppTheme::muted());
    layout->addWidget(label);
    return widget;
}

} // namespace

QWidget* makeConnectionProblemCard(SetupStore& store, bool showsFailure) {
    return new VTConnectionProblemCard(store, showsFailure);
}

void openKeepAwakeSheet(SetupStore& store, QWidget* parent) {
    auto* sheet = new VTKeepAwakeSheet(store, parent);
    sheet->open();
}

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
