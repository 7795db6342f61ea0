/*
 * Builds the card shown when this Mac is signed in but not shared: a pause icon, a headline, an
 * explanation and a "Share this Mac" button inside a `VTCard`, with an error slot below. The
 * button launches `shareThisMac` as a task. `sync` runs on each store change and once at
 * construction. It marks the button busy and disabled while the enroll activity runs, and shows
 * the failure text when the enrollment state is `Failed`.
 */
#include "VeltruneSetup/dashboard/ThisMacNotSharingCard.h"

#include "VeltruneSetup/components/VTButton.h"
#include "VeltruneSetup/components/VTCard.h"
#include "VeltruneSetup/components/VTErrorSlot.h"
#include "VeltruneSetup/components/VTIconTile.h"
#include "VeltruneSetup/components/VTText.h"
#include "VeltruneSetup/components/ViewTasks.h"
#include "VeltruneSetup/dashboard/DashboardParts.h"

#include "hosted/store/SetupStore.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace veltrune {

ThisMacNotSharingCard::ThisMacNotSharingCard(SetupStore& store, QWidget* parent) : QWidget(parent), m_store(store) {
    setObjectName(QStringLiteral("notSharingCard"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* card = new VTCard(16);
    layout->addWidget(card);

    auto* top = new QWidget;
    top->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* row = new QHBoxLayout(top);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(new VTIconTile(QStringLiteral("pause.circle"), VTRole::neutral), 0, Qt::AlignTop);
    auto* texts = new QWidget;
    auto* column = new QVBoxLayout(texts);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(new VTText(QStringLiteral("This Mac isn't shared"), TextStyle::headline));
    auto* message = new VTText(
        QStringLiteral("You're signed in, but your phone can't use this Mac. Share it to run agents here again."));
    message->setColor(AppTheme::muted());
    column->addWidget(message);
    // Stretch factor 1 lets the texts take the spare width, so the button keeps its natural size.
    row->addWidget(texts, 1, Qt::AlignTop);
    m_shareButton = new VTButton(QStringLiteral("Share this Mac"), VTButton::Style::borderedProminent,
                                 VTButton::ControlSize::large);
    m_shareButton->setObjectName(QStringLiteral("shareThisMacButton"));
    row->addWidget(m_shareButton, 0, Qt::AlignTop);
    card->addWidget(top);

    m_failure = new VTErrorSlot;
    m_failure->setObjectName(QStringLiteral("enrollmentFailure"));
    m_failure->setContentsMargins(0, 12, 0, 0);
    card->addWidget(m_failure);

    connect(m_shareButton, &QAbstractButton::clicked, this,
            [this] { launchTask(m_store.shareThisMac(), "share this Mac"); });
    connect(&m_store, &SetupStore::changed, this, &ThisMacNotSharingCard::sync);
    sync();
}

void ThisMacNotSharingCard::sync() {
    const bool sharing = m_store.isBusy(StoreActivity::enroll);
    // Busy and disabled together for the whole enroll activity, so a second click cannot launch
    // another share task.
    m_shareButton->setBusy(sharing);
    m_shareButton->setEnabled(!sharing);
    // `as<Failed>` gives null for any other enrollment state, and the slot is then cleared.
    const auto* failed = m_store.enrollment().as<EnrollmentState::Failed>();
    m_failure->setError(failed ? std::optional(failed->copy) : std::nullopt, std::nullopt, {}, m_store.env().now());
}

} // namespace veltrune
