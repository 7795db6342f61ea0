/*
 * Builds the phone pairing screen and keeps its footer in step with the store. The constructor
 * puts the connection problem card and the pairing panel inside a scaffold, subscribes sync to the
 * store's changed signal and runs it once, so the first paint already matches the pairing state.
 * Skip and Continue both call advance on the store, and sync decides which of them is usable. The
 * destructor asks the store to hide the pairing code.
 */
#include "VeltruneSetup/wizard/PhoneStep.h"

#include "VeltruneSetup/components/VTButton.h"
#include "VeltruneSetup/components/WidgetVisibility.h"
#include "VeltruneSetup/panels/PairingPanel.h"
#include "VeltruneSetup/panels/VTConnectionProblemCard.h"
#include "VeltruneSetup/wizard/WizardBackButton.h"
#include "VeltruneSetup/wizard/WizardPrimaryButton.h"
#include "VeltruneSetup/wizard/WizardScaffold.h"

#include "hosted/store/SetupStore.h"

#include <QVBoxLayout>

namespace veltrune {

PhoneStep::PhoneStep(SetupStore& store, QWidget* parent)
    : QWidget(parent), m_store(store),
      m_skip(new VTButton(QStringLiteral("Skip"), VTButton::Style::bordered, VTButton::ControlSize::large)),
      m_next(new WizardPrimaryButton(QStringLiteral("Continue"), [this] { m_store.advance(); })) {
    setObjectName(QStringLiteral("phoneStep"));
    auto* scaffold =
        new WizardScaffold(QStringLiteral("Pair your phone"),
                           QStringLiteral("Sign in on your phone with one scan — no password to type."));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scaffold);

    scaffold->addContent(new VTConnectionProblemCard(m_store, true));
    auto* pairing = new PairingPanel(m_store, true);
    scaffold->addContent(pairing);

    scaffold->addFooter(new WizardBackButton(m_store));
    scaffold->addFooterStretch();
    m_skip->setObjectName(QStringLiteral("skipButton"));
    connect(m_skip, &QAbstractButton::clicked, this, [this] { m_store.advance(); });
    scaffold->addFooter(m_skip);
    m_next->setObjectName(QStringLiteral("continueButton"));
    scaffold->addFooter(m_next);
    // A phone paired while the keyboard is on the code: the person goes on from here.
    pairing->setNextWhenConnected(m_next);

    connect(&m_store, &SetupStore::changed, this, &PhoneStep::sync);
    sync();
}

PhoneStep::~PhoneStep() {
    // Back, on to the last step, or the wizard giving way to the dashboard: the code goes, the
    // connected phone's name stays.
    m_store.hidePairing();
}

void PhoneStep::sync() {
    const bool connected = m_store.pairing().connectedDevice.has_value();
    // Skip disappears as soon as the pairing state holds a connected device. Until then Continue
    // stays in the footer but is not ready.
    setShown(m_skip, !connected);
    // Readiness is written only when it differs, so repeated store changes with the same pairing
    // state leave the button untouched.
    if (m_next->isReady() != connected) {
        m_next->setReady(connected);
    }
}

} // namespace veltrune
