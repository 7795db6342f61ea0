/*
 * Builds one provider installation's row and keeps it current: a VTRow with logo and title, a
 * trailing strip with a status pill and five hidden action widgets, and a challenge card below for
 * a pending sign-in. The constructor wires each button to a SetupStore call and re-runs sync() on
 * every store change. sync() asks providerRowContent what to show, shows at most one action and
 * fills the challenge card from the store's auth view. afterAction() and stateText() tell
 * FocusKeeper where focus goes and what is spoken after an action, and paintEvent draws the
 * divider inset past the logo column.
 */
#include "VeltruneSetup/panels/ProviderRow.h"

#include "VeltruneSetup/components/AppTheme.h"
#include "VeltruneSetup/components/FocusKeeper.h"
#include "VeltruneSetup/components/GateBox.h"
#include "VeltruneSetup/components/Typography.h"
#include "VeltruneSetup/components/UiEnv.h"
#include "VeltruneSetup/components/VTButton.h"
#include "VeltruneSetup/components/VTCopyButton.h"
#include "VeltruneSetup/components/VTCountdown.h"
#include "VeltruneSetup/components/VTPaint.h"
#include "VeltruneSetup/components/VTProviderLogo.h"
#include "VeltruneSetup/components/VTRow.h"
#include "VeltruneSetup/components/VTSpinner.h"
#include "VeltruneSetup/components/VTStatusPill.h"
#include "VeltruneSetup/components/VTText.h"
#include "VeltruneSetup/components/ViewTasks.h"
#include "VeltruneSetup/components/WidgetVisibility.h"
#include "VeltruneSetup/panels/ProviderRowPresenter.h"

#include "hosted/format/VTTime.h"
#include "hosted/status/VTStatus.h"
#include "hosted/store/SetupStore.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace veltrune {

namespace {

// The rounded tool-row background behind the sign-in challenge.
class ChallengeCard final : public QWidget {
public:
    // Expands horizontally so the card fills the holder's width, less the holder's margins.
    ChallengeCard() { setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Radius 10. The theme colour is resolved on every paint, so a colour-scheme change shows
        // on the next repaint.
        painter.fillPath(continuousRoundedRect(QRectF(rect()), 10), AppTheme::toolRowBackground().resolved());
    }
};

// Sets the name only when it differs, so sync() running on every store change leaves an unchanged
// name alone.
void setSpoken(QWidget* widget, const QString& name) {
    if (widget->accessibleName() != name) {
        widget->setAccessibleName(name);
    }
}

} // namespace

ProviderRow::ProviderRow(SetupStore& store, ProviderInstallation installation, bool showsDivider,
                         QWidget* parent)
    : QWidget(parent), m_store(store), m_installation(std::move(installation)), m_showsDivider(showsDivider) {
    setObjectName(QStringLiteral("providerRow"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Laid out from the bottom: the challenge card shows below the row but comes first in the tab
    // order (which follows the layout), so "Cancel sign-in" comes right after the card's controls,
    // where the focus is once the card appears, and before whatever follows the list.
    auto* layout = new QVBoxLayout(this);
    layout->setDirection(QBoxLayout::BottomToTop);
    // The 1-pixel bottom margin is the strip where paintEvent draws the divider. setInstallation
    // resets it when showsDivider flips.
    layout->setContentsMargins(0, 0, 0, showsDivider ? 1 : 0);
    layout->setSpacing(0);

    m_logo = new VTProviderLogo(m_installation.providerId, 28);
    auto* trailing = new QWidget;
    auto* trailingLayout = new QHBoxLayout(trailing);
    trailingLayout->setContentsMargins(0, 0, 0, 0);
    trailingLayout->setSpacing(8);
    m_pill = new VTStatusPill(VTStatus::provider(m_installation.health), true);
    m_pill->setObjectName(QStringLiteral("providerStatusPill"));
    m_working = new VTSpinner(VTSpinner::Size::small);
    m_working->setObjectName(QStringLiteral("workingSpinner"));
    m_working->setAccessibleName(QStringLiteral("Working"));
    m_cancelButton = new VTButton(QStringLiteral("Cancel"));
    m_cancelButton->setObjectName(QStringLiteral("cancelSignInButton"));
    m_howToSignInButton = new VTButton(QStringLiteral("How to sign in"));
    m_howToSignInButton->setObjectName(QStringLiteral("howToSignInButton"));
    m_signInButton = new VTButton(QStringLiteral("Sign in"), VTButton::Style::borderedProminent);
    m_signInButton->setObjectName(QStringLiteral("signInButton"));
    // The sign-in button sits inside a gate box that starts open. sync() swaps in the action's
    // gate, for example blocked while the Mac is offline.
    m_signInGate = vtGate(m_signInButton, VTGate::open());
    m_signInGate->setObjectName(QStringLiteral("signInGateBox"));
    m_howToInstallButton = new VTButton(QStringLiteral("How to install"));
    m_howToInstallButton->setObjectName(QStringLiteral("howToInstallButton"));
    trailingLayout->addWidget(m_pill, 0, Qt::AlignVCenter);
    // All five action widgets start hidden after the pill. sync() shows at most one of them,
    // chosen by the action kind.
    for (QWidget* action : {static_cast<QWidget*>(m_working), static_cast<QWidget*>(m_cancelButton),
                            static_cast<QWidget*>(m_howToSignInButton), static_cast<QWidget*>(m_signInGate),
                            static_cast<QWidget*>(m_howToInstallButton)}) {
        action->hide();
        trailingLayout->addWidget(action, 0, Qt::AlignVCenter);
    }
    // The trailing strip becomes the row's accessory. Title and subtitle start empty and are
    // filled by sync().
    m_row = new VTRow(m_installation.displayLabel, std::nullopt, std::nullopt, false, m_logo, trailing);
    m_row->setObjectName(QStringLiteral("providerVTRow"));

    // The challenge card: padded 16 at the sides (40 more at the leading edge) and 12 below.
    auto* challengeHolder = new QWidget;
    auto* holderLayout = new QVBoxLayout(challengeHolder);
    // The leading 56 matches the x offset where paintEvent starts the divider, so the card lines
    // up with the row's text rather than its logo.
    holderLayout->setContentsMargins(56, 0, 16, 12);
    m_challenge = new ChallengeCard;
    m_challenge->setObjectName(QStringLiteral("challengeCard"));
    holderLayout->addWidget(m_challenge);
    auto* card = new QVBoxLayout(m_challenge);
    card->setContentsMargins(12, 12, 12, 12);
    card->setSpacing(8);
    m_codeIntro = new VTText(QString(), TextStyle::subheadline);
    m_codeIntro->setObjectName(QStringLiteral("codeIntroText"));
    m_codeIntro->setColor(AppTheme::muted());
    card->addWidget(m_codeIntro);
    m_codeLine = new QWidget;
    auto* codeLayout = new QHBoxLayout(m_codeLine);
    codeLayout->setContentsMargins(0, 0, 0, 0);
    codeLayout->setSpacing(12);
    m_code = new QLabel;
    m_code->setObjectName(QStringLiteral("userCodeLabel"));
    // The code is plain, selectable text, so it can also be copied by hand next to the copy
    // button.
    m_code->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_code->setTextFormat(Qt::PlainText);
    m_code->setFont(vtFont(FontSpec{TextStyle::title2, FontWeight::semibold, true, false}));
    // Starts with nothing to copy. sync() sets the challenge's user code before the code line is
    // shown.
    m_copyButton = new VTCopyButton(QString(), QStringLiteral("Copy code"), false);
    m_copyButton->setObjectName(QStringLiteral("copyCodeButton"));
    codeLayout->addWidget(m_code, 0, Qt::AlignVCenter);
    codeLayout->addWidget(m_copyButton, 0, Qt::AlignVCenter);
    // The stretch keeps the code and copy button at the leading edge.
    codeLayout->addStretch(1);
    card->addWidget(m_codeLine);
    m_browserText = new VTText(QStringLiteral("Finish in the browser. Veltrune notices when you're done."),
                               TextStyle::subheadline);
    m_browserText->setObjectName(QStringLiteral("finishInBrowserText"));
    m_browserText->setColor(AppTheme::muted());
    card->addWidget(m_browserText);
    m_pageLine = new QWidget;
    auto* pageLayout = new QHBoxLayout(m_pageLine);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->setSpacing(12);
    m_openPageButton = new VTButton(QStringLiteral("Open sign-in page"));
    m_openPageButton->setObjectName(QStringLiteral("openSignInPageButton"));
    m_openPageButton->setAccessibleName(QStringLiteral("Open sign-in page"));
    pageLayout->addWidget(m_openPageButton, 0, Qt::AlignVCenter);
    // sync() later inserts the countdown at index 1, between this button and the stretch.
    pageLayout->addStretch(1);
    card->addWidget(m_pageLine);
    challengeHolder->setObjectName(QStringLiteral("challengeHolder"));
    // The holder is what gets hidden, not the card. sync() reaches it through
    // m_challenge->parentWidget().
    challengeHolder->hide();
    // Added before m_row because the layout runs bottom to top, so the holder lands below the row.
    layout->addWidget(challengeHolder);
    layout->addWidget(m_row);

    connect(m_cancelButton, &QAbstractButton::clicked, this,
            [this] { launchTask(m_store.cancelSignIn(m_installation), "cancel provider sign-in"); });
    // Both "how to" buttons open the same install help for this installation.
    connect(m_howToSignInButton, &QAbstractButton::clicked, this,
            [this] { m_store.openInstallHelp(m_installation); });
    connect(m_signInButton, &QAbstractButton::clicked, this,
            [this] { launchTask(m_store.signIn(m_installation), "provider sign-in"); });
    connect(m_howToInstallButton, &QAbstractButton::clicked, this,
            [this] { m_store.openInstallHelp(m_installation); });
    // The store opens the page only when it is an https link with a host.
    connect(m_openPageButton, &QAbstractButton::clicked, this,
            [this] { m_store.openSignInPage(m_installation); });
    // Signing in leads to the card's first control (copying the code), what the card asks and the
    // code spoken; cancelling to "Sign in" back, the row's state spoken.
    FocusKeeper::lead(m_signInButton, this, [this] { return afterAction(true); }, [this] {
        // When the code line shows, this speaks, for example, "Enter this code on Name's page:
        // Code A B 1 2". Otherwise it speaks the finish-in-browser sentence.
        return m_codeIntro->isVisible() ? m_codeIntro->text() + QStringLiteral(": ") + m_code->accessibleName()
                                        : m_browserText->text();
    });
    // After cancelling, focus goes to the first visible row button, with the challenge card last,
    // and the row's name and status are spoken.
    FocusKeeper::lead(m_cancelButton, this, [this] { return afterAction(false); }, [this] { return stateText(); });
    // applyPalette bakes resolved colours into the label's palette, so it must run again when the
    // scheme changes.
    connect(&UiEnv::current(), &UiEnv::colorSchemeChanged, this, &ProviderRow::applyPalette);
    connect(&m_store, &SetupStore::changed, this, &ProviderRow::sync);
    applyPalette();
    // The first sync fills every widget from the store before the row is shown.
    sync();
}

void ProviderRow::setInstallation(const ProviderInstallation& installation, bool showsDivider) {
    // Returns early when both the installation and the divider flag are unchanged, so identical
    // updates cause no resync.
    const bool changed = !(installation == m_installation) || showsDivider != m_showsDivider;
    if (!changed) {
        return;
    }
    m_installation = installation;
    if (showsDivider != m_showsDivider) {
        m_showsDivider = showsDivider;
        // Only the bottom margin changes. update() repaints so the divider appears or disappears.
        layout()->setContentsMargins(0, 0, 0, showsDivider ? 1 : 0);
        update();
    }
    sync();
}

void ProviderRow::applyPalette() {
    // Starts from the label's current palette and overrides only its text colour and selection
    // colour, the accent resolved with 0.35.
    QPalette palette = m_code->palette();
    palette.setColor(QPalette::WindowText, AppTheme::label().resolved());
    palette.setColor(QPalette::Highlight, AppTheme::accent().resolved(0.35));
    m_code->setPalette(palette);
}

void ProviderRow::sync() {
    // The presenter decides every value; this method only applies them to widgets.
    const ProviderRowContent content = providerRowContent(ProviderRowInput::from(m_store, m_installation));
    m_row->setTitle(content.name);
    m_row->setSubtitle(content.subtitle, content.subtitleRole);
    // The status is compared first so an unchanged status is not set again.
    if (!(m_pill->status() == content.status)) {
        m_pill->setStatus(content.status, true);
    }

    using Kind = ProviderRowAction::Kind;
    const ProviderRowAction& action = content.action;
    // Each widget shows only for its own kind, so at most one is visible. Kind::none hides them
    // all.
    setShown(m_working, action.kind == Kind::working);
    setShown(m_cancelButton, action.kind == Kind::cancel);
    setShown(m_howToSignInButton, action.kind == Kind::howToSignIn);
    setShown(m_signInGate, action.kind == Kind::signIn);
    setShown(m_howToInstallButton, action.kind == Kind::howToInstall);
    // Labels, tooltip and gate are updated only for the kind in view. Hidden buttons keep their
    // last values until their kind returns.
    switch (action.kind) {
    case Kind::cancel:
        setSpoken(m_cancelButton, action.accessibleLabel);
        break;
    case Kind::howToSignIn:
        setSpoken(m_howToSignInButton, action.accessibleLabel);
        break;
    case Kind::signIn:
        setSpoken(m_signInButton, action.accessibleLabel);
        // The tooltip carries the help text: the Terminal command to run or the browser page to
        // open.
        if (m_signInButton->toolTip() != action.help) {
            m_signInButton->setToolTip(action.help);
        }
        if (!(m_signInGate->gate() == action.gate)) {
            m_signInGate->setGate(action.gate);
        }
        break;
    case Kind::howToInstall:
        setSpoken(m_howToInstallButton, action.accessibleLabel);
        break;
    case Kind::working:
    case Kind::none:
        break;
    }

    // The challenge is read straight from the store. The holder hides when there is no auth view
    // or the view has no challenge.
    const std::optional<ProviderAuthView> auth = m_store.auth(m_installation);
    const std::optional<ProviderAuthChallenge> challenge = auth ? auth->challenge : std::nullopt;
    QWidget* holder = m_challenge->parentWidget();
    setShown(holder, challenge.has_value());
    if (!challenge) {
        return;
    }
    // The code shows only for a "device_code" challenge that carries a user code. Any other
    // challenge shows the browser sentence instead.
    const bool showsCode = challenge->kind == QStringLiteral("device_code") && challenge->userCode;
    setShown(m_codeIntro, showsCode);
    setShown(m_codeLine, showsCode);
    setShown(m_browserText, !showsCode);
    if (showsCode) {
        m_codeIntro->setText(QStringLiteral("Enter this code on ") + content.name +
                             QStringLiteral("'s page"));
        if (m_code->text() != *challenge->userCode) {
            m_code->setText(*challenge->userCode);
        }
        // The code is spoken character by character; for example, "AB12" becomes "Code A B 1 2".
        setSpoken(m_code, spokenCode(*challenge->userCode));
        m_copyButton->setCopyText(*challenge->userCode);
    }
    // The countdown is created on the first expiry that parses and inserted at index 1 of the page
    // line. Later challenges only move its deadline. An expiry that doesn't parse deletes it.
    const std::optional<QDateTime> expires = VTTime::parse(challenge->expiresAt);
    if (expires) {
        if (!m_countdown) {
            m_countdown = new VTCountdown(*expires, VTCountdown::Style::words, QStringLiteral("Expires in"));
            m_countdown->setObjectName(QStringLiteral("challengeCountdown"));
            static_cast<QHBoxLayout*>(m_pageLine->layout())
                ->insertWidget(1, m_countdown, 0, Qt::AlignVCenter);
        } else {
            m_countdown->setUntil(*expires);
        }
    } else if (m_countdown) {
        // Deleting the widget also removes it from the page layout. Resetting the pointer lets the
        // next parseable expiry create a new countdown.
        delete m_countdown;
        m_countdown = nullptr;
    }
}

// The installation's name, a colon and the pill's current status label.
QString ProviderRow::stateText() const {
    return m_installation.displayLabel + QStringLiteral(": ") + m_pill->status().label();
}

QWidget* ProviderRow::afterAction(bool challengeFirst) const {
    // Offers no control while the spinner shows.
    if (m_working->isVisible()) return nullptr;
    QWidget* challenge = m_challenge->isVisible() ? FocusKeeper::firstControlIn(m_challenge) : nullptr;
    // The challenge card's first control counts only while the card is visible.
    if (challengeFirst && challenge) return challenge;
    // Takes the first visible button in this order. The sign-in button counts as visible only
    // while its gate box shows.
    for (QWidget* button : {m_cancelButton, m_howToSignInButton, m_signInButton, m_howToInstallButton}) {
        if (button->isVisible()) return button;
    }
    // When no row button shows, falls back to the challenge control, which may be null.
    return challenge;
}

void ProviderRow::paintEvent(QPaintEvent*) {
    if (!m_showsDivider) {
        return;
    }
    QPainter painter(this);
    // A 1-pixel line on the bottom row of pixels, from x = 56 to the right edge, inside the margin
    // the layout reserves.
    painter.fillRect(QRectF(56, height() - 1, width() - 56, 1), AppTheme::separator().resolved());
}

} // namespace veltrune
