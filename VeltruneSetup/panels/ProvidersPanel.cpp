/*
 * Builds the providers card from the SetupStore as four stacked cards (this Mac not shared,
 * loading, nothing found, the list) with an error slot below them, and sync shows exactly one of
 * the four. The store's changed signal and the end of each panel refresh both run sync, which
 * picks the card, creates or deletes the skeleton, reconciles the rows through syncRows and
 * updates the error. The ViewLifecycle's first callback starts a refresh through m_tasks and its
 * second stops those tasks. A refresh that ends with the panel alive and not cancelled sets
 * m_loaded, and m_loaded is what tells "loading" apart from "nothing found".
 */
#include "VeltruneSetup/panels/ProvidersPanel.h"

#include "VeltruneSetup/components/FocusKeeper.h"
#include "VeltruneSetup/components/VTCard.h"
#include "VeltruneSetup/components/VTEmptyState.h"
#include "VeltruneSetup/components/VTErrorSlot.h"
#include "VeltruneSetup/components/VTSkeleton.h"
#include "VeltruneSetup/components/ViewLifecycle.h"
#include "VeltruneSetup/panels/ProviderRow.h"

#include "hosted/store/SetupStore.h"

#include <QSet>
#include <QVBoxLayout>

namespace veltrune {

ProvidersPanel::ProvidersPanel(SetupStore& store, QWidget* parent) : QWidget(parent), m_store(store) {
    setObjectName(QStringLiteral("providersPanel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);

    m_notSharedCard = new VTCard(16);
    m_notSharedCard->setObjectName(QStringLiteral("notSharedCard"));
    m_notSharedCard->addWidget(
        new VTEmptyState(QStringLiteral("desktopcomputer"), QStringLiteral("This Mac isn't shared"),
                         QStringLiteral("Share this Mac to see which providers are ready on it.")));
    // No padding and no content yet: sync adds a skeleton to this card only while it is the one
    // shown.
    m_loadingCard = new VTCard(0);
    m_loadingCard->setObjectName(QStringLiteral("loadingCard"));
    m_emptyCard = new VTCard(16);
    m_emptyCard->setObjectName(QStringLiteral("noProvidersCard"));
    auto* empty =
        new VTEmptyState(QStringLiteral("key.horizontal"), QStringLiteral("No providers found on this Mac"),
                         QStringLiteral("Install Claude Code, Codex or another provider, then check again."),
                         QStringLiteral("Check again"),
                         [this] { launchTask(m_store.recheckProviders(), "check providers again"); });
    empty->setObjectName(QStringLiteral("noProvidersEmptyState"));
    m_emptyCard->addWidget(empty);
    // Providers found: the empty card goes, the focus goes to the first row's control and that
    // row's state is spoken. None found: the button is back as it was.
    FocusKeeper::lead(
        empty->actionButton(), this,
        [this, button = empty->actionButton()]() -> QWidget* {
            if (m_emptyCard->isVisible()) return button->isVisible() ? button : nullptr;
            // m_listCard is created further down; the lambda only reads it when called, after the
            // constructor has finished.
            return m_listCard->isVisible() ? FocusKeeper::firstControlIn(m_listCard) : nullptr;
        },
        [this]() -> QString {
            const ProviderRow* first = firstRow();
            return first ? first->stateText() : QString();
        });
    m_listCard = new VTCard(0);
    m_listCard->setObjectName(QStringLiteral("providersListCard"));
    m_error = new VTErrorSlot;
    m_error->setObjectName(QStringLiteral("providersErrorSlot"));
    // All four cards start hidden and are laid out in this order; sync then makes exactly one of
    // them visible.
    for (QWidget* part : {static_cast<QWidget*>(m_notSharedCard), static_cast<QWidget*>(m_loadingCard),
                          static_cast<QWidget*>(m_emptyCard), static_cast<QWidget*>(m_listCard)}) {
        part->hide();
        layout->addWidget(part);
    }
    // The error slot sits outside the cards, so it shows under whichever card is visible.
    layout->addWidget(m_error);
    layout->addStretch(1);

    // Appearing starts a refresh; disappearing stops the panel's running tasks, which cancels the
    // token an unfinished refresh checks.
    m_lifecycle = new ViewLifecycle(
        this, [this] { startRefresh(); }, [this] { m_tasks.stop(); });
    connect(&m_store, &SetupStore::changed, this, &ProvidersPanel::sync);
    // The first sync shows the store's current state at once: with no machine record that is "not
    // shared", and with a machine but no providers it is "loading", since m_loaded is still false.
    sync();
}

void ProvidersPanel::startRefresh() {
    // The QPointer lets the coroutine find out after its await whether the panel was destroyed;
    // the raw this is only for calling the member.
    m_tasks.start("refresh providers",
                  [self = QPointer(this), this](CancelToken stop) { return refresh(self, stop); });
}

QCoro::Task<void> ProvidersPanel::refresh(QPointer<ProvidersPanel> self, CancelToken stop) {
    co_await m_store.refreshProviders();
    // The panel may have been deleted, or its tasks stopped, while the store refreshed; in either
    // case no member is touched.
    if (!self || stop.isCancelled()) {
        co_return;
    }
    // Once set it stays set, so a store that later holds no provider shows the empty card rather
    // than the skeleton again.
    m_loaded = true;
    sync();
}

void ProvidersPanel::sync() {
    enum class Card { notShared, loading, empty, list };
    // Priority: no machine record beats everything, then an empty provider list, else the list.
    // Example: machine present, no providers, before the first refresh ends → loading; after it →
    // empty.
    Card card = Card::list;
    if (!m_store.machine()) {
        card = Card::notShared;
    } else if (m_store.providers().empty()) {
        card = m_loaded ? Card::empty : Card::loading;
    }
    m_notSharedCard->setVisible(card == Card::notShared);
    m_emptyCard->setVisible(card == Card::empty);
    m_listCard->setVisible(card == Card::list);
    m_loadingCard->setVisible(card == Card::loading);
    // The skeleton's waits start when it appears: one per loading spell.
    if (card == Card::loading && !m_skeleton) {
        // A refresh started from the skeleton's callback runs as a detached task and does not set
        // m_loaded; only the panel's own refresh does.
        m_skeleton =
            new VTSkeleton(3, [this] { launchTask(m_store.refreshProviders(), "refresh providers"); });
        m_skeleton->setObjectName(QStringLiteral("providersSkeleton"));
        m_loadingCard->addWidget(m_skeleton);
    } else if (card != Card::loading && m_skeleton) {
        // Deleting the skeleton removes it from the loading card, so the next loading spell builds
        // a new one whose waits start again.
        delete m_skeleton;
        m_skeleton = nullptr;
    }
    // Rows are reconciled even while the list card is hidden, so they are current when it shows.
    syncRows();
    m_error->setError(m_store.error(StoreArea::providers),
                      [this] { launchTask(m_store.recheckProviders(), "check providers again"); });
}

const ProviderRow* ProvidersPanel::firstRow() const {
    // Index 0 is the first row in layout order, which syncRows keeps equal to the store's sorted
    // order; with no rows itemAt returns nullptr.
    QLayoutItem* item = m_listCard->contentLayout()->itemAt(0);
    return item ? qobject_cast<const ProviderRow*>(item->widget()) : nullptr;
}

void ProvidersPanel::syncRows() {
    // Reconciles the rows with the store: rows whose id is still present are reused and updated,
    // new ids get new rows, rows for ids that are gone are deleted, and the layout is reordered to
    // match.
    const std::vector<ProviderInstallation> sorted = m_store.sortedProviders();
    QVBoxLayout* layout = m_listCard->contentLayout();
    std::map<QString, ProviderRow*> kept;
    QSet<QString> ids;
    std::vector<ProviderRow*> order;
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        const ProviderInstallation& installation = sorted[i];
        // A repeated id keeps only its first occurrence in the sorted list.
        if (ids.contains(installation.id)) {
            continue;
        }
        ids.insert(installation.id);
        // Every installation but the last one in the sorted list gets a divider below it.
        const bool divider = i + 1 < sorted.size();
        ProviderRow* row = nullptr;
        if (auto found = m_rows.find(installation.id); found != m_rows.end()) {
            row = found->second;
            // Taking a claimed row out of m_rows means that whatever is left there after the loop
            // belongs to installations that are gone.
            m_rows.erase(found);
            // A reused row is updated in place, so the same widget stays in the layout.
            row->setInstallation(installation, divider);
        } else {
            // A new row has no parent yet; insertWidget below puts it into the list card.
            row = new ProviderRow(m_store, installation, divider);
        }
        kept.emplace(installation.id, row);
        order.push_back(row);
    }
    for (auto& [id, row] : m_rows) {
        delete row;
    }
    m_rows = std::move(kept);
    for (int index = 0; index < static_cast<int>(order.size()); ++index) {
        // Only rows that are out of place move. Example: layout [A, B] and order [B, A]: at index
        // 0, B sits at 1, so it is moved to 0, giving [B, A]; at index 1, A is already there. A
        // new row has index -1 and is always inserted.
        if (layout->indexOf(order[index]) != index) {
            layout->removeWidget(order[index]);
            layout->insertWidget(index, order[index]);
        }
    }
}

} // namespace veltrune
