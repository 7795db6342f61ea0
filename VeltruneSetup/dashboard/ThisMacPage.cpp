/*
 * Builds the "This Mac" page: the Mac's name as title, a status pill as accessory, and a fixed
 * vertical stack of parts, each of which syncs itself from the store. `ThisMacPage::sync` picks
 * what the page shows from `thisMacProblem`: a set-up failure with retry, a missing-agent error
 * with a download button, the not-sharing card, or the normal sections. Stopping sharing goes
 * through a confirmation alert, and the keep-awake section's request opens the keep-awake sheet.
 * Focus leads carry focus between the stop and share buttons as the page swaps.
 */
#include "VeltruneSetup/dashboard/ThisMacPage.h"

#include "VeltruneSetup/components/AlertPresenter.h"
#include "VeltruneSetup/components/FocusKeeper.h"
#include "VeltruneSetup/components/VTButton.h"
#include "VeltruneSetup/components/VTErrorSlot.h"
#include "VeltruneSetup/components/VTStatusPill.h"
#include "VeltruneSetup/components/ViewTasks.h"
#include "VeltruneSetup/dashboard/DashboardParts.h"
#include "VeltruneSetup/dashboard/PanelSlots.h"
#include "VeltruneSetup/dashboard/ThisMacHealthSection.h"
#include "VeltruneSetup/dashboard/ThisMacKeepAwakeSection.h"
#include "VeltruneSetup/dashboard/ThisMacNotSharingCard.h"
#include "VeltruneSetup/dashboard/ThisMacPresenter.h"
#include "VeltruneSetup/dashboard/ThisMacServiceSection.h"
#include "VeltruneSetup/dashboard/ThisMacUpdatesSection.h"

#include "hosted/client/HostedError.h"
#include "hosted/local/VeltruneLinks.h"
#include "hosted/store/SetupStore.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QPointer>

namespace veltrune {

ThisMacPage::ThisMacPage(SetupStore& store, QWidget* parent) : VTPage(store.macName(), QString(), parent), m_store(store) {
    setObjectName(QStringLiteral("thisMacPage"));
    // The pill starts with the current status; `sync` keeps it updated.
    m_pill = new VTStatusPill(store.thisMacStatus(), true);
    m_pill->setObjectName(QStringLiteral("thisMacStatusPill"));
    setAccessory(m_pill);

    m_problemError = new VTErrorSlot;
    m_problemError->setObjectName(QStringLiteral("problemError"));
    m_notSharing = new ThisMacNotSharingCard(store);
    // The card shows and hides itself; its holder only takes it off the page while a problem
    // of the chain stands in its place.
    m_connectionCard = new QWidget;
    m_connectionCard->setObjectName(QStringLiteral("connectionProblemHolder"));
    auto* holder = new QVBoxLayout(m_connectionCard);
    holder->setContentsMargins(0, 0, 0, 0);
    // The inner card manages its own visibility; `sync` reads `isHidden()` on it to decide on the
    // holder.
    m_connectionCardInner = makeConnectionProblemCard(store, true);
    holder->addWidget(m_connectionCardInner);
    m_service = new ThisMacServiceSection(store);
    m_keepAwake = new ThisMacKeepAwakeSection(store);
    m_health = new ThisMacHealthSection(store);
    m_updates = new ThisMacUpdatesSection(store);
    m_generalError = new VTErrorSlot;
    m_generalError->setObjectName(QStringLiteral("generalError"));
    m_serviceError = new VTErrorSlot;
    m_serviceError->setObjectName(QStringLiteral("serviceError"));

    m_stopSharingRow = new QWidget;
    auto* row = new QHBoxLayout(m_stopSharingRow);
    row->setContentsMargins(0, 0, 0, 0);
    m_stopSharing = new VTButton(QStringLiteral("Stop sharing this Mac…"));
    m_stopSharing->setForegroundColor(AppTheme::statusDanger());
    m_stopSharing->setObjectName(QStringLiteral("stopSharingButton"));
    row->addWidget(m_stopSharing);
    row->addStretch(1);

    // The order of this list is the page's top-to-bottom order.
    const QList<QWidget*> parts = {m_problemError, m_notSharing,   m_connectionCard, m_service,      m_keepAwake,
                                   m_health,       m_updates,      m_generalError,   m_serviceError, m_stopSharingRow};
    for (QWidget* widget : parts) {
        addWidget(widget);
    }

    connect(m_stopSharing, &QAbstractButton::clicked, this, &ThisMacPage::confirmStopSharing);
    connect(m_keepAwake, &ThisMacKeepAwakeSection::sheetRequested, this, &ThisMacPage::showKeepAwakeSheet);
    // Stopping sharing leads to "Share this Mac" on the card that takes the page's place; sharing
    // again to the first control of the page that comes back. Each says what the Mac is now.
    FocusKeeper::lead(
        m_stopSharing, this,
        [this]() -> QWidget* { return m_notSharing->isVisible() ? m_notSharing->shareButton() : nullptr; },
        [] { return QStringLiteral("This Mac isn't shared"); });
    // After sharing, focus goes to the page's first control once the card hides. The announcement
    // reads the pill's label at that moment.
    FocusKeeper::lead(
        m_notSharing->shareButton(), this,
        [this]() -> QWidget* { return m_notSharing->isHidden() ? FocusKeeper::firstControlIn(this) : nullptr; },
        [this] { return QStringLiteral("This Mac: ") + m_pill->status().label(); });
    connect(&m_store, &SetupStore::changed, this, &ThisMacPage::sync);
    sync();
}

void ThisMacPage::sync() {
    const VTStatusValue status = m_store.thisMacStatus();
    // The subtitle combines the status with the service version.
    setPageTexts(this, m_store.macName(), thisMacHeaderSubtitle(status, m_store.serviceVersion()));
    setPillStatus(m_pill, status);

    const QDateTime now = m_store.env().now();
    const ThisMacProblem problem = thisMacProblem(m_store);
    switch (problem) {
    case ThisMacProblem::setUpFailure:
        // Retry runs set-up and then a refresh, through `setUpThenRefresh`.
        m_problemError->setError(m_store.setUpFailure(), std::nullopt, [this] { retrySetUp(); }, now);
        break;
    case ThisMacProblem::agentMissing:
        // The action button opens the download address through `openHttpsLink`.
        m_problemError->setError(HostedError::agentMissing().copy(SetupStore::computerName),
                                 QStringLiteral("Download Veltrune"),
                                 [this] { openHttpsLink(m_store, VeltruneLinks::download()); }, now);
        break;
    case ThisMacProblem::notSharing:
    case ThisMacProblem::none:
        m_problemError->setError(std::nullopt, std::nullopt, {}, now);
        break;
    }
    // Exactly one of the not-sharing card and the sections can show, since each needs a different
    // problem value.
    setShown(m_notSharing, problem == ThisMacProblem::notSharing);
    const bool sections = problem == ThisMacProblem::none;
    // The card hides itself while there is nothing to repair (its own sync runs first).
    setShown(m_connectionCard, sections && !m_connectionCardInner->isHidden());
    setShown(m_service, sections);
    // Keep awake also needs the keep-awake view to qualify, while service and health need only the
    // absence of a problem.
    setShown(m_keepAwake, sections && showsKeepAwakeSection(m_store.keepAwakeView()));
    setShown(m_health, sections);

    // Both general and service errors retry by refreshing the whole store.
    m_generalError->setError(m_store.error(StoreArea::general), std::nullopt, [this] { refresh(); }, now);
    m_serviceError->setError(pageServiceError(m_store.error(StoreArea::service)), std::nullopt, [this] { refresh(); },
                             now);
    // Stop sharing shows only while enrolled and is disabled while a stop-sharing activity runs.
    setShown(m_stopSharingRow, m_store.enrolled());
    m_stopSharing->setEnabled(!m_store.isBusy(StoreActivity::stopSharing));
}

namespace {

// The store is checked again after the first await, since it may be destroyed while suspended. The
// refresh runs only after set-up has returned.
QCoro::Task<void> setUpThenRefresh(QPointer<SetupStore> store) {
    if (!store) {
        co_return;
    }
    co_await store->setUpThisMac();
    if (!store) {
        co_return;
    }
    co_await store->refresh();
}

} // namespace

void ThisMacPage::retrySetUp() { launchTask(setUpThenRefresh(QPointer(&m_store)), "set up this Mac again"); }

void ThisMacPage::refresh() { launchTask(m_store.refresh(), "refresh"); }

void ThisMacPage::confirmStopSharing() {
    Alert alert;
    alert.message = QStringLiteral("Stop sharing this Mac?");
    alert.informativeText = QStringLiteral(
        "Work running on it stops. Its chats, and projects that are only on this Mac, leave Veltrune. Your code and "
        "what your coding tools saved stay here; share it again to see them. You stay signed in.");
    alert.style = Alert::Style::warning;
    // Buttons are numbered in list order, Cancel 0 and "Stop sharing" 1, so the callback acts only
    // on 1.
    alert.buttons = {AlertButton{QStringLiteral("Cancel"), AlertButton::Role::cancel, false},
                     AlertButton{QStringLiteral("Stop sharing"), AlertButton::Role::destructive, false}};
    // The `QPointer` makes the callback do nothing if the page is destroyed before the alert is
    // answered.
    AlertPresenter::current().present(this, alert, [self = QPointer(this)](int choice) {
        if (self && choice == 1) {
            launchTask(self->m_store.stopSharing(), "stop sharing this Mac");
        }
    });
}

void ThisMacPage::showKeepAwakeSheet() { openKeepAwakeSheet(m_store, this); }

} // namespace veltrune
