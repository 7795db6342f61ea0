/*
 * Wraps the providers panel with a "Re-check" accessory and a footnote. The constructor wires
 * three triggers: the button asks the store to recheck, app activation asks it to refresh, and
 * every store change runs sync(). sync() retitles the page with the Mac name and swaps the button
 * for "Checking…" while the store reports the refreshProviders activity busy.
 */
#include "VeltruneSetup/dashboard/ProvidersPage.h"

#include "VeltruneSetup/components/AppActivation.h"
#include "VeltruneSetup/components/AppTheme.h"
#include "VeltruneSetup/components/VTButton.h"
#include "VeltruneSetup/components/VTPendingLabel.h"
#include "VeltruneSetup/components/VTText.h"
#include "VeltruneSetup/components/ViewTasks.h"
#include "VeltruneSetup/dashboard/DashboardParts.h"
#include "VeltruneSetup/dashboard/PanelSlots.h"

#include "hosted/store/SetupStore.h"

#include <QHBoxLayout>

namespace veltrune {

namespace {

QString providersSubtitle(const QString& macName) {
    return QStringLiteral("Coding agents on ") + macName + QStringLiteral(" and whether they're ready.");
}

} // namespace

ProvidersPage::ProvidersPage(SetupStore& store, QWidget* parent)
    : VTPage(QStringLiteral("Providers"), providersSubtitle(store.macName()), parent), m_store(store) {
    setObjectName(QStringLiteral("providersPage"));
    auto* accessory = new QWidget;
    auto* box = new QHBoxLayout(accessory);
    box->setContentsMargins(0, 0, 0, 0);
    m_recheck = new VTButton(QStringLiteral("Re-check"));
    m_recheck->setSymbol(QStringLiteral("arrow.clockwise"));
    m_recheck->setObjectName(QStringLiteral("recheckButton"));
    m_recheck->setToolTip(QStringLiteral("Ask this Mac to check every provider now"));
    m_checking = new VTPendingLabel(QStringLiteral("Checking…"));
    m_checking->setObjectName(QStringLiteral("checkingLabel"));
    box->addWidget(m_checking);
    box->addWidget(m_recheck);
    setAccessory(accessory);

    addWidget(makeProvidersPanel(store));
    auto* note = new VTText(QStringLiteral("Signing in happens on each provider's own page or in Terminal. Veltrune "
                                           "never sees your password or token."),
                            TextStyle::footnote);
    note->setColor(AppTheme::muted());
    addWidget(note);

    // Both store calls go through launchTask, so the handlers return at once and a failure is
    // dealt with there rather than here.
    connect(m_recheck, &QAbstractButton::clicked, this,
            [this] { launchTask(m_store.recheckProviders(), "re-check the providers"); });
    // The connection uses this as its context, so activation refreshes stop once the page is
    // destroyed.
    connect(&AppActivation::shared(), &AppActivation::becameActive, this,
            [this] { launchTask(m_store.refreshProviders(), "refresh the providers"); });
    connect(&m_store, &SetupStore::changed, this, &ProvidersPage::sync);
    sync();
}

void ProvidersPage::sync() {
    setPageTexts(this, QStringLiteral("Providers"), providersSubtitle(m_store.macName()));
    // Only the refreshProviders activity is read, whichever trigger started it.
    const bool checking = m_store.isBusy(StoreActivity::refreshProviders);
    // The button stays in place (disabled) while the pending label stands for its title.
    setShown(m_checking, checking);
    setShown(m_recheck, !checking);
    // With no machine record in the store, the button stays disabled even when nothing is being
    // checked.
    m_recheck->setEnabled(!checking && m_store.machine().has_value());
}

} // namespace veltrune
