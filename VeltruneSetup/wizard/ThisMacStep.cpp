/*
 * Builds the Connect this Mac step and rebuilds its main card from the store's enrollment state.
 * sync maps the enrollment and needsConnectionFix through the presenter to one of four contents.
 * The IdentityHolder keeps the current card while the content's identity string stays the same,
 * and calls makeCard only when the string changes or the holder was cleared. sync also sets the
 * note rows, the footnote and Continue's readiness; it runs on every store change and once in the
 * constructor. Try again goes through retry, which chooses between sharing again and connecting
 * afresh from the store's local state.
 */
#include "VeltruneSetup/wizard/ThisMacStep.h"

#include "VeltruneSetup/components/AppTheme.h"
#include "VeltruneSetup/components/FocusKeeper.h"
#include "VeltruneSetup/components/IdentityHolder.h"
#include "VeltruneSetup/components/UiEnv.h"
#include "VeltruneSetup/components/VTCard.h"
#include "VeltruneSetup/components/VTIconTile.h"
#include "VeltruneSetup/components/VTInlineError.h"
#include "VeltruneSetup/components/VTPendingLabel.h"
#include "VeltruneSetup/components/VTText.h"
#include "VeltruneSetup/components/ViewTasks.h"
#include "VeltruneSetup/components/WidgetVisibility.h"
#include "VeltruneSetup/panels/VTConnectionProblemCard.h"
#include "VeltruneSetup/wizard/ConnectedCard.h"
#include "VeltruneSetup/wizard/ThisMacStepPresenter.h"
#include "VeltruneSetup/wizard/WizardPrimaryButton.h"
#include "VeltruneSetup/wizard/WizardScaffold.h"

#include "hosted/store/SetupStore.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace veltrune {

namespace {

// A note under the connected card: an info tile, then the muted text, wrapping.
QWidget* noteRow(const QString& objectName, const QString& symbol, const QString& text) {
    auto* row = new QWidget;
    row->setObjectName(objectName);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(new VTIconTile(symbol, VTRole::info), 0, Qt::AlignTop);
    auto* body = new VTText(text, TextStyle::body);
    body->setColor(AppTheme::muted());
    layout->addWidget(body, 1, Qt::AlignTop);
    return row;
}

// Each content gets a distinct string for IdentityHolder to compare. The trailing empty return
// covers only a value outside the four enumerators.
QString identityOf(ThisMacContent content) {
    switch (content) {
    case ThisMacContent::pending:
        return QStringLiteral("pending");
    case ThisMacContent::failed:
        return QStringLiteral("failed");
    case ThisMacContent::connected:
        return QStringLiteral("connected");
    case ThisMacContent::connectionProblem:
        return QStringLiteral("connectionProblem");
    }
    return QString();
}

} // namespace

ThisMacStep::ThisMacStep(SetupStore& store, QWidget* parent)
    : QWidget(parent), m_store(store),
      m_scaffold(new WizardScaffold(QStringLiteral("Connect this Mac"),
                                    QStringLiteral("Signing in shares this Mac with your account, so your "
                                                   "phone can use it."))),
      m_card(new IdentityHolder) {
    setObjectName(QStringLiteral("thisMacStep"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scaffold);

    m_card->setObjectName(QStringLiteral("contentHolder"));
    m_scaffold->addContent(m_card);
    m_privacyRow = noteRow(QStringLiteral("privacyRow"), QStringLiteral("lock.shield"),
                           QStringLiteral("Veltrune runs in the background and only connects out. Nothing on "
                                          "this Mac is opened to the internet."));
    m_scaffold->addContent(m_privacyRow);
    m_tipRow = noteRow(QStringLiteral("tipRow"), QStringLiteral("powerplug"),
                       QStringLiteral("Tip: keep it plugged in. You can keep it awake from your phone."));
    m_scaffold->addContent(m_tipRow);

    m_footnote = new VTText(QStringLiteral("You can close this window now. Veltrune keeps running."),
                            TextStyle::footnote);
    m_footnote->setObjectName(QStringLiteral("safeToCloseText"));
    m_footnote->setColor(AppTheme::muted());
    m_scaffold->addFooter(m_footnote);
    m_scaffold->addFooterStretch();
    m_continueButton = new WizardPrimaryButton(QStringLiteral("Continue"), [this] { m_store.advance(); });
    m_continueButton->setObjectName(QStringLiteral("continueButton"));
    m_scaffold->addFooter(m_continueButton);

    connect(&m_store, &SetupStore::changed, this, &ThisMacStep::sync);
    sync();
}

QWidget* ThisMacStep::currentCard() const {
    return m_card->current();
}

// Called only from the holder's factory in sync. It derives the content again instead of taking it
// as an argument, so the card matches the store at the moment the holder asks.
QWidget* ThisMacStep::makeCard() {
    const EnrollmentState& enrollment = m_store.enrollment();
    switch (thisMacContent(enrollment, m_store.needsConnectionFix())) {
    case ThisMacContent::pending: {
        auto* card = new VTCard(16);
        card->setObjectName(QStringLiteral("pendingCard"));
        auto* label = new VTPendingLabel(QStringLiteral("Connecting this Mac…"));
        label->setObjectName(QStringLiteral("connectingLabel"));
        card->addWidget(label);
        return card;
    }
    case ThisMacContent::failed: {
        // The failure card shows the copy of the current Failed state, and its Try again button
        // calls retry on this step.
        auto* card = new VTInlineError(
            enrollment.as<EnrollmentState::Failed>()->copy, QStringLiteral("Try again"), [this] { retry(); },
            UiEnv::current().scheduler().now());
        card->setObjectName(QStringLiteral("failureCard"));
        // "Try again" goes with its card: the focus follows to the next card's first control
        // once it shows (after the pending card, which has none), and the outcome is spoken.
        FocusKeeper::lead(card->fixButton(), this, [this] { return FocusKeeper::firstControlIn(m_card->current()); },
                          [this] { return outcomeText(); });
        return card;
    }
    case ThisMacContent::connectionProblem: {
        auto* card = new VTConnectionProblemCard(m_store, false);
        card->setObjectName(QStringLiteral("connectionProblemCard"));
        return card;
    }
    // Connected leaves the switch and gets the ConnectedCard built after it.
    case ThisMacContent::connected:
        break;
    }
    return new ConnectedCard(m_store);
}

QString ThisMacStep::outcomeText() const {
    // Text comes only from a ConnectedCard that has a child named connectedTitleLabel. Any other
    // card, including a new failure card, yields an empty string.
    if (auto* connected = qobject_cast<ConnectedCard*>(m_card->current())) {
        if (auto* title = connected->findChild<QWidget*>(QStringLiteral("connectedTitleLabel"))) return title->accessibleName();
    }
    return {};
}

void ThisMacStep::retry() {
    // Both branches start a store task and return without waiting. The outcome comes back as a
    // store change, and sync then holds a new card.
    switch (thisMacRetry(m_store.local())) {
    case ThisMacRetry::shareAgain:
        launchTask(m_store.shareThisMacAgain(), "share this Mac again from the wizard");
        return;
    case ThisMacRetry::connect:
        launchTask(m_store.connectThisMac(), "connect this Mac from the wizard");
        return;
    }
}

void ThisMacStep::sync() {
    const EnrollmentState& enrollment = m_store.enrollment();
    const ThisMacContent content = thisMacContent(enrollment, m_store.needsConnectionFix());

    // Another failure in a row shows its own copy, timed anew.
    const auto* failed = enrollment.as<EnrollmentState::Failed>();
    // Keeping the copy as an optional means that no failure and a failure always compare as
    // different.
    const std::optional<ErrorCopy> failure = failed ? std::optional(failed->copy) : std::nullopt;
    if (failure != m_failure) {
        // If a new failure copy arrives while the failure card is held, the holder is cleared so
        // that hold builds a fresh card. Two failures in a row with different copy therefore give
        // two cards, while an unchanged copy keeps the first card.
        if (content == ThisMacContent::failed && m_card->identity() == identityOf(content)) {
            m_card->clear();
        }
        // The copy is recorded even when no card was cleared, so the next comparison starts from
        // the current state.
        m_failure = failure;
    }
    // The same content keeps its card, and with it the rename editor's state.
    m_card->hold(identityOf(content), [this] { return makeCard(); });

    // The connection-problem content counts as connected here, so the privacy and tip rows show
    // alongside that card too.
    const bool connected =
        content == ThisMacContent::connected || content == ThisMacContent::connectionProblem;
    setShown(m_privacyRow, connected);
    setShown(m_tipRow, connected);

    // The footnote follows the store's safeToClose, and Continue follows the presenter's reading
    // of the enrollment, whichever card is showing.
    setShown(m_footnote, m_store.safeToClose());
    m_continueButton->setReady(thisMacCanContinue(enrollment));
}

} // namespace veltrune
