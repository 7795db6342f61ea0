/*
 * Builds the e-mail confirmation screen as a scaffold of four parts (status card, buttons, the
 * "Having trouble?" link paste, the account error). sync keeps it in step with the store on each
 * SetupStore::changed and on each edit of the link field, while a one-second tick redraws only the
 * resend countdown. Store actions run as tasks: resending, changing the address, checking the
 * confirmation whenever the app becomes active, and confirming a pasted link, which clears the
 * field only when the store then holds no account error. A task started at construction looks for
 * the mail application and reveals "Open Mail" if it finds one.
 */
#include "VeltruneSetup/wizard/ConfirmEmailView.h"

#include "VeltruneSetup/components/AppActivation.h"
#include "VeltruneSetup/components/AppTheme.h"
#include "VeltruneSetup/components/UiEnv.h"
#include "VeltruneSetup/components/VTAccessibility.h"
#include "VeltruneSetup/components/VTButton.h"
#include "VeltruneSetup/components/VTCard.h"
#include "VeltruneSetup/components/VTErrorSlot.h"
#include "VeltruneSetup/components/VTField.h"
#include "VeltruneSetup/components/VTSpinner.h"
#include "VeltruneSetup/components/VTSymbolView.h"
#include "VeltruneSetup/components/VTText.h"
#include "VeltruneSetup/wizard/ConfirmEmailPresenter.h"
#include "VeltruneSetup/wizard/MailAppLauncher.h"
#include "VeltruneSetup/wizard/WizardDisclosureButton.h"
#include "VeltruneSetup/wizard/WizardScaffold.h"

#include "hosted/store/SetupStore.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace veltrune {

namespace {

// setEmail also uses this, so the subtitle is rebuilt the same way when the address changes.
QString subtitleFor(const QString& email) {
    return QStringLiteral("We sent a link to ") + email +
           QStringLiteral(". Open it on any device to confirm.");
}

VTText* confirmMutedText(const QString& text, TextStyle style) {
    auto* label = new VTText(text, style);
    label->setColor(AppTheme::muted());
    return label;
}

// Shared by the visible labels and by sync's spoken name, so both use the same words.
const QString waitingTitle = QStringLiteral("Waiting for you to confirm…");
const QString waitingDetail = QStringLiteral("This page moves on by itself.");
const QString confirmedTitle = QStringLiteral("Email confirmed");

} // namespace

// The scaffold's subtitle reads m_email, which is declared before m_scaffold and so already holds
// the moved address; reading the parameter there would see a moved-from string.
ConfirmEmailView::ConfirmEmailView(SetupStore& store, QString email, QWidget* parent)
    : QWidget(parent), m_store(store), m_email(std::move(email)),
      m_scaffold(new WizardScaffold(QStringLiteral("Check your email"), subtitleFor(m_email))),
      m_error(new VTErrorSlot) {
    setObjectName(QStringLiteral("confirmEmailView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scaffold);

    // 1. The status card: one element for screen readers.
    m_status = new VTCard(16);
    m_status->setObjectName(QStringLiteral("statusCard"));
    auto* statusRow = new QWidget;
    auto* statusLayout = new QHBoxLayout(statusRow);
    statusLayout->setContentsMargins(0, 0, 0, 0);
    statusLayout->setSpacing(12);
    m_waiting = new QWidget;
    auto* waitingLayout = new QHBoxLayout(m_waiting);
    waitingLayout->setContentsMargins(0, 0, 0, 0);
    waitingLayout->setSpacing(12);
    waitingLayout->addWidget(new VTSpinner(VTSpinner::Size::small), 0, Qt::AlignVCenter);
    auto* waitingTexts = new QVBoxLayout;
    waitingTexts->setContentsMargins(0, 0, 0, 0);
    waitingTexts->setSpacing(2);
    waitingTexts->addWidget(new VTText(waitingTitle, TextStyle::headline));
    waitingTexts->addWidget(confirmMutedText(waitingDetail, TextStyle::subheadline));
    waitingLayout->addLayout(waitingTexts, 1);
    m_confirmed = new QWidget;
    auto* confirmedLayout = new QHBoxLayout(m_confirmed);
    confirmedLayout->setContentsMargins(0, 0, 0, 0);
    confirmedLayout->setSpacing(12);
    confirmedLayout->addWidget(
        new VTSymbolView(QStringLiteral("checkmark.circle.fill"), 22, AppTheme::statusSuccess()), 0,
        Qt::AlignVCenter);
    confirmedLayout->addWidget(new VTText(confirmedTitle, TextStyle::headline), 1, Qt::AlignVCenter);
    // Both parts sit in the row; sync shows exactly one of them, from the store's confirmed flag.
    statusLayout->addWidget(m_waiting, 1);
    statusLayout->addWidget(m_confirmed, 1);
    m_status->addWidget(statusRow);
    // The whole card becomes one accessible static-text element, whose name sync sets.
    makeAccessibilityElement(m_status, QAccessible::StaticText);
    m_scaffold->addContent(m_status);

    // 2. The buttons.
    auto* buttons = new QWidget;
    auto* buttonsLayout = new QHBoxLayout(buttons);
    buttonsLayout->setContentsMargins(0, 0, 0, 0);
    buttonsLayout->setSpacing(12);
    m_openMail = new VTButton(QStringLiteral("Open Mail"));
    m_openMail->setObjectName(QStringLiteral("openMailButton"));
    m_openMail->setSymbol(QStringLiteral("envelope"));
    // Shown once the desktop names a mail application.
    m_openMail->setVisible(false);
    // The click does nothing until findMailApp has stored a handler, and the button stays hidden
    // until then too.
    connect(m_openMail, &QAbstractButton::clicked, this, [this] {
        if (m_mailHandler) {
            MailAppLauncher::current().open(*m_mailHandler);
        }
    });
    buttonsLayout->addWidget(m_openMail);
    m_resend = new VTButton(QStringLiteral("Resend"));
    m_resend->setObjectName(QStringLiteral("resendButton"));
    // The button's title and whether it is enabled come from syncResend, not from this handler.
    connect(m_resend, &QAbstractButton::clicked, this,
            [this] { launchTask(m_store.resendConfirmation(), "resend the confirmation"); });
    buttonsLayout->addWidget(m_resend);
    auto* change = new VTButton(QStringLiteral("Change email"), VTButton::Style::link);
    change->setObjectName(QStringLiteral("changeEmailButton"));
    connect(change, &QAbstractButton::clicked, this, [this] {
        // An error of this screen (a wrong pasted link) is not the form's to show.
        m_store.clearError(StoreArea::account);
        m_store.changeEmail();
    });
    buttonsLayout->addWidget(change);
    buttonsLayout->addStretch(1);
    m_scaffold->addContent(buttons);

    // 3. "Having trouble?": the pasted link.
    auto* trouble = new QWidget;
    auto* troubleLayout = new QVBoxLayout(trouble);
    troubleLayout->setContentsMargins(0, 0, 0, 0);
    troubleLayout->setSpacing(0);
    m_trouble = new WizardDisclosureButton(QStringLiteral("Having trouble?"));
    m_trouble->setObjectName(QStringLiteral("troubleButton"));
    troubleLayout->addWidget(m_trouble, 0, Qt::AlignLeft);
    m_troubleContent = new QWidget;
    m_troubleContent->setObjectName(QStringLiteral("troubleContent"));
    auto* contentLayout = new QVBoxLayout(m_troubleContent);
    contentLayout->setContentsMargins(0, 8, 0, 0);
    contentLayout->setSpacing(8);
    contentLayout->addWidget(confirmMutedText(
        QStringLiteral(
            "Paste the link from the email. It works even if you opened the email on another device."),
        TextStyle::subheadline));
    auto* linkRow = new QHBoxLayout;
    linkRow->setContentsMargins(0, 0, 0, 0);
    linkRow->setSpacing(8);
    m_link = new VTField(QStringLiteral("Confirmation link"),
                         QStringLiteral("https://veltrune.com/verify-email?token=…"));
    m_link->setObjectName(QStringLiteral("confirmationLinkField"));
    // Each edit re-runs sync, so Confirm turns on as soon as the trimmed text is non-empty.
    connect(m_link, &VTField::textChanged, this, &ConfirmEmailView::sync);
    // Return submits whatever is there; the store says when it is not a link.
    WizardScaffold::submitOnReturn(m_link->input(), [this] { confirmLink(); });
    linkRow->addWidget(m_link, 1, Qt::AlignBottom);
    m_confirmLinkButton =
        new VTButton(QStringLiteral("Confirm"), VTButton::Style::bordered, VTButton::ControlSize::large);
    m_confirmLinkButton->setObjectName(QStringLiteral("confirmLinkButton"));
    connect(m_confirmLinkButton, &QAbstractButton::clicked, this, &ConfirmEmailView::confirmLink);
    linkRow->addWidget(m_confirmLinkButton, 0, Qt::AlignBottom);
    contentLayout->addLayout(linkRow);
    contentLayout->addWidget(confirmMutedText(
        QStringLiteral("Check your spam folder too. The link works for 30 minutes."), TextStyle::footnote));
    m_troubleContent->setVisible(false);
    troubleLayout->addWidget(m_troubleContent);
    // The toggle alone drives the content's visibility; no store state is involved.
    connect(m_trouble, &QAbstractButton::toggled, m_troubleContent, &QWidget::setVisible);
    m_scaffold->addContent(trouble);

    // 4. The account error, without a fix.
    m_scaffold->addContent(m_error);

    m_scaffold->addFooterStretch();
    m_scaffold->addFooter(
        confirmMutedText(QStringLiteral("The next step starts as soon as you confirm."), TextStyle::footnote));

    // Each activation asks the store to check the confirmation again; the task holds only the
    // store's pointer.
    connect(&AppActivation::shared(), &AppActivation::becameActive, this,
            [this] { launchTask(checkConfirmation(&m_store), "check the e-mail confirmation"); });
    // The task holds a QPointer, so a view destroyed before the lookup ends is not touched.
    m_tasks.start("find the mail application",
                  [self = QPointer<ConfirmEmailView>(this)](CancelToken) { return findMailApp(self); });

    connect(&m_store, &SetupStore::changed, this, &ConfirmEmailView::sync);
    // sync sets the first status, buttons and error; tick then redraws the resend button at once
    // and starts the one-second loop.
    sync();
    tick();
}

ConfirmEmailView::~ConfirmEmailView() = default;

void ConfirmEmailView::setEmail(QString email) {
    // The same address changes nothing, so the subtitle is left as it is.
    if (email == m_email) {
        return;
    }
    m_email = std::move(email);
    m_scaffold->setSubtitle(subtitleFor(m_email));
}

void ConfirmEmailView::sync() {
    const bool confirmed = m_store.emailConfirmed();
    m_waiting->setVisible(!confirmed);
    m_confirmed->setVisible(confirmed);
    // The waiting state is spoken as the title and the detail joined by a comma, so both are
    // heard.
    const QString spoken = confirmed ? confirmedTitle : waitingTitle + QStringLiteral(", ") + waitingDetail;
    if (m_status->accessibleName() != spoken) {
        m_status->setAccessibleName(spoken);
    }
    syncResend();
    // Disabled while a verifyLink activity is busy or while the trimmed link is empty.
    m_confirmLinkButton->setEnabled(
        confirmLinkEnabled(m_link->text(), m_store.isBusy(StoreActivity::verifyLink)));
    // Unlike the panel's error slot, this one is given no retry.
    m_error->setError(m_store.error(StoreArea::account));
}

void ConfirmEmailView::syncResend() {
    // Example: a cooldown that ends 4.2 s from now gives "Resend in 5 s", disabled; once it has
    // passed, "Resend", enabled unless a resend is busy.
    const ResendButtonState state =
        resendButtonState(m_store.resendAvailableAt(), UiEnv::current().scheduler().now(),
                          m_store.isBusy(StoreActivity::resendEmail));
    if (m_resend->title() != state.title) {
        m_resend->setTitle(state.title);
    }
    // Enabled is set on every call; the title is set only when it differs.
    m_resend->setEnabled(state.enabled);
}

void ConfirmEmailView::tick() {
    syncResend();
    // Once a second while the screen lives: the countdown redraws itself.
    UiEnv::current().scheduler().after(1.0, this, [this] { tick(); });
}

void ConfirmEmailView::confirmLink() {
    // The link text is copied when Confirm is pressed, so later edits do not change what is sent.
    launchTask(confirmLinkThenClear(QPointer<ConfirmEmailView>(this), &m_store, m_link->text()),
               "confirm a pasted link");
}

QCoro::Task<void> ConfirmEmailView::confirmLinkThenClear(QPointer<ConfirmEmailView> self, SetupStore* store,
                                                         QString link) {
    // The store is tracked too: after the await either the view or the store may be gone, and
    // either one ends the task.
    QPointer<SetupStore> storeAlive(store);
    co_await store->confirmEmailLink(link);
    if (!self || !storeAlive) {
        co_return;
    }
    // A verification with no account error empties the field; after an error the pasted text stays
    // so it can be corrected.
    if (!storeAlive->error(StoreArea::account)) {
        self->m_link->setText(QString());
    }
}

QCoro::Task<void> ConfirmEmailView::checkConfirmation(SetupStore* store) {
    // Static, and taking only the store's pointer, so the check keeps no reference to the view.
    co_await store->checkEmailConfirmation();
}

QCoro::Task<void> ConfirmEmailView::findMailApp(QPointer<ConfirmEmailView> self) {
    // The lookup's result is stored even when empty, so a lookup that finds nothing leaves the
    // button hidden and its click inert.
    const std::optional<QString> handler = co_await MailAppLauncher::current().mailHandler();
    if (!self) {
        co_return;
    }
    self->m_mailHandler = handler;
    self->m_openMail->setVisible(handler.has_value());
}

} // namespace veltrune
