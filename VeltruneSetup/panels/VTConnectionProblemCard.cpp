#include "VeltruneSetup/panels/VTConnectionProblemCard.h"

#include "VeltruneSetup/components/AppTheme.h"
#include "VeltruneSetup/components/FocusKeeper.h"
#include "VeltruneSetup/components/VTButton.h"
#include "VeltruneSetup/components/VTCard.h"
#include "VeltruneSetup/components/VTErrorSlot.h"
#include "VeltruneSetup/components/VTIconTile.h"
#include "VeltruneSetup/components/VTText.h"
#include "VeltruneSetup/components/ViewTasks.h"

#include "hosted/store/SetupStore.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace veltrune {

VTConnectionProblemCard::VTConnectionProblemCard(SetupStore& store, bool showsFailure, QWidget* parent)
    : QWidget(parent), m_store(store), m_showsFailure(showsFailure),
      m_icon(new VTIconTile(QStringLiteral("wrench.and.screwdriver"), VTRole::warning)),
      m_title(new VTText(QString(), TextStyle::headline)), m_detail(new VTText(QString(), TextStyle::body)),
      m_repairButton(new VTButton(QStringLiteral("Repair"), VTButton::Style::borderedProminent)),
      m_shareAgainButton(
          new VTButton(QStringLiteral("Share this Mac again"), VTButton::Style::borderedProminent)),
      m_failure(new VTErrorSlot(QMargins(0, 12, 0, 0))), m_serviceError(new VTErrorSlot(QMargins(0, 12, 0, 0))) {
    setObjectName(QStringLiteral("connectionProblemCard"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new VTCard(16);
    // The card's own top alignment would hold its content to the height it has at its widest,
    // cutting off the detail and the errors once they wrap.
    card->contentLayout()->setAlignment(Qt::Alignment());
    outer->addWidget(card);

    auto* line = new QWidget;
    line->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(m_icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    m_title->setObjectName(QStringLiteral("problemTitleText"));
    m_detail->setObjectName(QStringLiteral("problemDetailText"));
    m_detail->setColor(AppTheme::muted());
    texts->addWidget(m_title);
    texts->addWidget(m_detail);
    row->addLayout(texts, 1);
    m_repairButton->setObjectName(QStringLiteral("repairButton"));
    m_shareAgainButton->setObjectName(QStringLiteral("shareAgainButton"));
    row->addWidget(m_repairButton, 0, Qt::AlignTop);
    row->addWidget(m_shareAgainButton, 0, Qt::AlignTop);
    card->addWidget(line);

    m_failure->setObjectName(QStringLiteral("enrollmentFailureSlot"));
    m_serviceError->setObjectName(QStringLiteral("serviceErrorSlot"));
    card->addWidget(m_failure);
    card->addWidget(m_serviceError);

    connect(m_repairButton, &QAbstractButton::clicked, this,
            [this] { launchTask(m_store.repairConnection(), "repair connection"); });
    connect(m_shareAgainButton, &QAbstractButton::clicked, this,
            [this] { launchTask(m_store.shareThisMacAgain(), "share this Mac again"); });
    // Mended, the card goes: the focus moves on to the first control around it and what this Mac
    // is now is spoken. Still standing (a failure), its button keeps the focus.
    for (VTButton* button : {m_repairButton, m_shareAgainButton}) {
        FocusKeeper::lead(
            button, this,
            [this, button]() -> QWidget* {
                if (isHidden()) return FocusKeeper::firstControlAround(this);
                return button->isVisible() ? button : nullptr;
            },
            [this] { return QStringLiteral("This Mac: ") + m_store.thisMacStatus().label(); });
    }
    connect(&m_store, &SetupStore::changed, this, &VTConnectionProblemCard::sync);
    sync();
}

void VTConnectionProblemCard::sync() {
    m_problem = connectionProblem(m_store.local(), m_store.enrolled());
    if (m_problem) {
        m_icon->setSymbol(m_problem->symbol);
        m_title->setText(m_problem->title);
        m_detail->setText(m_problem->detail);
        const bool repair = m_problem->action == ConnectionProblem::Action::repair;
        m_repairButton->setVisible(repair);
        m_shareAgainButton->setVisible(!repair);
    }
    m_repairButton->setEnabled(!m_store.isBusy(StoreActivity::repair));
    const bool enrolling = m_store.isBusy(StoreActivity::enroll);
    m_shareAgainButton->setEnabled(!enrolling);
    m_shareAgainButton->setBusy(enrolling);

    std::optional<ErrorCopy> failure;
    if (m_problem && m_showsFailure) {
        if (const auto* failed = m_store.enrollment().as<EnrollmentState::Failed>()) {
            failure = failed->copy;
        }
    }
    m_failure->setError(failure);
    // A failed repair is filed under the service area; the card is where the repair was asked for.
    m_serviceError->setError(m_problem ? m_store.error(StoreArea::service) : std::nullopt);
    applyVisibility();
}

// Hidden without a problem. A card without a parent never shows itself as a window: it only
// hides, and shows once it has a place.
void VTConnectionProblemCard::applyVisibility() {
    const bool shows = m_problem.has_value();
    if (parentWidget()) {
        setVisible(shows);
    } else if (!shows) {
        hide();
    }
}

bool VTConnectionProblemCard::event(QEvent* event) {
    if (event->type() == QEvent::ParentChange) {
        applyVisibility();
    }
    return QWidget::event(event);
}

} // namespace veltrune
