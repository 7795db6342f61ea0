/*
 * Shows the offer to create a passkey: an explanation row, an error slot and two footer buttons.
 * Each button launches a store task, one to skip the offer and one to add a passkey, without
 * awaiting it here. Progress and failure come back through the store: on every change, sync marks
 * the create button busy while the add activity runs and shows the account area's error.
 */
#include "VeltruneSetup/wizard/PasskeyOfferView.h"

#include "VeltruneSetup/components/AppTheme.h"
#include "VeltruneSetup/components/VTButton.h"
#include "VeltruneSetup/components/VTErrorSlot.h"
#include "VeltruneSetup/components/VTIconTile.h"
#include "VeltruneSetup/components/VTText.h"
#include "VeltruneSetup/components/ViewTasks.h"
#include "VeltruneSetup/wizard/WizardPrimaryButton.h"
#include "VeltruneSetup/wizard/WizardScaffold.h"

#include "hosted/store/SetupStore.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace veltrune {

PasskeyOfferView::PasskeyOfferView(SetupStore& store, QWidget* parent)
    : QWidget(parent), m_store(store), m_error(new VTErrorSlot) {
    setObjectName(QStringLiteral("passkeyOfferView"));
    auto* scaffold =
        new WizardScaffold(QStringLiteral("Sign in faster"),
                           QStringLiteral("Use a passkey to sign in with Touch ID or your Mac password."));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scaffold);

    auto* explanation = new QWidget;
    auto* row = new QHBoxLayout(explanation);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(new VTIconTile(QStringLiteral("person.badge.key"), VTRole::info), 0, Qt::AlignTop);
    auto* text =
        new VTText(QStringLiteral("A passkey stays in your iCloud Keychain, works on your other Apple "
                                  "devices, and can't be phished."),
                   TextStyle::body);
    text->setColor(AppTheme::muted());
    row->addWidget(text, 1);
    scaffold->addContent(explanation);
    scaffold->addContent(m_error);

    scaffold->addFooterStretch();
    auto* notNow =
        new VTButton(QStringLiteral("Not now"), VTButton::Style::bordered, VTButton::ControlSize::large);
    notNow->setObjectName(QStringLiteral("notNowButton"));
    // The task's outcome is not read here; it reaches this view only through the store's changed
    // signal.
    connect(notNow, &QAbstractButton::clicked, this,
            [this] { launchTask(m_store.skipPasskeyOffer(), "skip the passkey offer"); });
    scaffold->addFooter(notNow);
    // Likewise for adding: the button only starts the task, and its busy state and any error come
    // from sync.
    m_create = new WizardPrimaryButton(QStringLiteral("Create passkey"),
                                       [this] { launchTask(m_store.addPasskey(), "add a passkey"); });
    m_create->setObjectName(QStringLiteral("createPasskeyButton"));
    scaffold->addFooter(m_create);

    connect(&m_store, &SetupStore::changed, this, &PasskeyOfferView::sync);
    sync();
}

void PasskeyOfferView::sync() {
    // Only the passkey-add activity drives the busy state; the skip task shows none here.
    m_create->setBusy(m_store.isBusy(StoreActivity::passkeyAdd));
    // The slot shows the account area's current error, or none when the store has none.
    m_error->setError(m_store.error(StoreArea::account));
}

} // namespace veltrune
