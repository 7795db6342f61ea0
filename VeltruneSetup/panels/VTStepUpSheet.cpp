/*
 * Builds the "Confirm it's you" panel for one step-up prompt and keeps it in step with that
 * prompt. The constructor makes a box for each way to confirm (passkey, authenticator code,
 * recovery code, password) and a no-ways line, and hides them all. sync then shows the ways the
 * prompt lists, in the prompt's order, along with the error line, the enabled state and the
 * checking row. The host passes every update through setPrompt, which reruns sync. Each submission
 * starts a store task, and its outcome returns only as a later prompt update.
 */
#include "VeltruneSetup/panels/VTStepUpSheet.h"

#include "VeltruneSetup/components/AppTheme.h"
#include "VeltruneSetup/components/VTAccessibility.h"
#include "VeltruneSetup/components/VTAnnounce.h"
#include "VeltruneSetup/components/VTButton.h"
#include "VeltruneSetup/components/VTCodeField.h"
#include "VeltruneSetup/components/VTField.h"
#include "VeltruneSetup/components/VTSpinner.h"
#include "VeltruneSetup/components/VTSymbolView.h"
#include "VeltruneSetup/components/VTText.h"
#include "VeltruneSetup/components/ViewTasks.h"

#include "hosted/store/SetupStore.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace veltrune {

namespace {

// Only the width is fixed; the dialog's fixed-size layout gives it the height the content needs.
constexpr int sheetWidth = 400;

// Secondary text in the muted colour, centred unless the caller passes another alignment.
VTText* mutedText(const QString& text, TextStyle style,
                  Qt::Alignment alignment = Qt::AlignHCenter | Qt::AlignTop) {
    auto* label = new VTText(text, style);
    label->setColor(AppTheme::muted());
    label->setAlignment(alignment);
    return label;
}

// A link-style button that opens one way's inline input in place of itself.
VTButton* expanderButton(const QString& title, const QString& name) {
    auto* button = new VTButton(title, VTButton::Style::link);
    button->setObjectName(name);
    return button;
}

} // namespace

VTStepUpSheet::VTStepUpSheet(SetupStore& store, StepUpPrompt prompt, QWidget* parent)
    : QWidget(parent), m_store(store), m_prompt(std::move(prompt)) {
    setObjectName(QStringLiteral("stepUpSheet"));
    setFixedWidth(sheetWidth);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(24, 24, 24, 24);
    root->setSpacing(16);

    // Header.
    auto* header = new QVBoxLayout;
    header->setSpacing(8);
    auto* shield = new VTSymbolView(QStringLiteral("checkmark.shield"), 36, AppTheme::accent());
    header->addWidget(shield, 0, Qt::AlignHCenter);
    auto* title = new VTText(QStringLiteral("Confirm it's you"), TextStyle::title2);
    title->setObjectName(QStringLiteral("stepUpTitleText"));
    title->setStyle(TextStyle::title2, FontWeight::semibold);
    title->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    makeAccessibilityElement(title, QAccessible::Heading);
    header->addWidget(title);
    // This stays empty until sync copies the prompt's purpose into it.
    m_purpose = mutedText(QString(), TextStyle::body);
    m_purpose->setObjectName(QStringLiteral("purposeText"));
    header->addWidget(m_purpose);
    root->addLayout(header);

    // Error line.
    m_errorLine = new QWidget;
    m_errorLine->setObjectName(QStringLiteral("errorLine"));
    auto* errorRow = new QHBoxLayout(m_errorLine);
    errorRow->setContentsMargins(0, 0, 0, 0);
    errorRow->setSpacing(6);
    auto* warning = new VTSymbolView(QStringLiteral("exclamationmark.triangle"),
                                     symbolPixelSize(vtFont(TextStyle::callout)), AppTheme::statusDanger());
    m_errorText = new VTText(QString(), TextStyle::callout);
    m_errorText->setObjectName(QStringLiteral("errorText"));
    m_errorText->setColor(AppTheme::statusDanger());
    m_errorText->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    errorRow->addStretch(1);
    errorRow->addWidget(warning, 0, Qt::AlignTop);
    errorRow->addWidget(m_errorText, 0);
    errorRow->addStretch(1);
    // The error line stays hidden until sync finds an error on the prompt.
    m_errorLine->hide();
    root->addWidget(m_errorLine);

    // The ways.
    m_ways = new QWidget;
    m_ways->setObjectName(QStringLiteral("waysBox"));
    m_waysLayout = new QVBoxLayout(m_ways);
    m_waysLayout->setContentsMargins(0, 0, 0, 0);
    m_waysLayout->setSpacing(12);

    m_passkeyButton = new VTButton(QStringLiteral("Use passkey"), VTButton::Style::borderedProminent,
                                   VTButton::ControlSize::large);
    m_passkeyButton->setObjectName(QStringLiteral("passkeyButton"));
    m_passkeyButton->setSymbol(QStringLiteral("person.badge.key"));
    m_passkeyButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // A passkey needs no field, so one click starts the store's passkey task; the sheet learns the
    // outcome only through setPrompt.
    connect(m_passkeyButton, &QAbstractButton::clicked, this,
            [this] { launchTask(m_store.stepUpWithPasskey(), "step-up passkey"); });

    m_totpBox = new QWidget;
    auto* totpColumn = new QVBoxLayout(m_totpBox);
    totpColumn->setContentsMargins(0, 0, 0, 0);
    m_totpExpander = expanderButton(QStringLiteral("Use authenticator code"), QStringLiteral("totpExpander"));
    totpColumn->addWidget(m_totpExpander, 0, Qt::AlignHCenter);
    // The open authenticator area: setCodeLength appends the code field to this layout, below the
    // instruction.
    m_totpOpen = new QWidget;
    m_totpOpenLayout = new QVBoxLayout(m_totpOpen);
    m_totpOpenLayout->setContentsMargins(0, 0, 0, 0);
    m_totpOpenLayout->setSpacing(8);
    m_totpOpenLayout->addWidget(
        mutedText(QStringLiteral("Enter the code from your authenticator app"), TextStyle::subheadline));
    totpColumn->addWidget(m_totpOpen);
    connect(m_totpExpander, &QAbstractButton::clicked, this, [this] { expand(Factor::totp); });

    m_recoveryBox = new QWidget;
    auto* recoveryColumn = new QVBoxLayout(m_recoveryBox);
    recoveryColumn->setContentsMargins(0, 0, 0, 0);
    m_recoveryExpander =
        expanderButton(QStringLiteral("Use a recovery code"), QStringLiteral("recoveryExpander"));
    recoveryColumn->addWidget(m_recoveryExpander, 0, Qt::AlignHCenter);
    m_recoveryOpen = new QWidget;
    auto* recoveryRow = new QHBoxLayout(m_recoveryOpen);
    recoveryRow->setContentsMargins(0, 0, 0, 0);
    recoveryRow->setSpacing(8);
    m_recoveryField = new VTField(QStringLiteral("Recovery code"), QStringLiteral("xxxx-xxxx"));
    m_recoveryField->setObjectName(QStringLiteral("recoveryField"));
    m_recoveryField->titleText()->hide();
    m_recoveryField->input()->setFont(vtFont(FontSpec{TextStyle::body, FontWeight::regular, true, false}));
    // A recovery code is a credential: kept from predictions and input-method memory.
    m_recoveryField->input()->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText |
                                                  Qt::ImhNoAutoUppercase);
    m_recoveryConfirm = new VTButton(QStringLiteral("Confirm"), VTButton::Style::borderedProminent);
    m_recoveryConfirm->setObjectName(QStringLiteral("recoveryConfirmButton"));
    m_recoveryConfirm->setSpokenLabel(QStringLiteral("Confirm recovery code"));
    recoveryRow->addWidget(m_recoveryField, 1, Qt::AlignVCenter);
    recoveryRow->addWidget(m_recoveryConfirm, 0, Qt::AlignVCenter);
    recoveryColumn->addWidget(m_recoveryOpen);
    connect(m_recoveryExpander, &QAbstractButton::clicked, this, [this] { expand(Factor::recoveryCode); });
    // Every edit reruns sync, so Confirm follows the length check as the person types.
    connect(m_recoveryField, &VTField::textChanged, this, &VTStepUpSheet::sync);
    // Return in the field submits, and submitRecovery repeats the length check, so a short code
    // sent this way is ignored.
    connect(m_recoveryField->input(), &QLineEdit::returnPressed, this, &VTStepUpSheet::submitRecovery);
    connect(m_recoveryConfirm, &QAbstractButton::clicked, this, &VTStepUpSheet::submitRecovery);

    m_passwordBox = new QWidget;
    auto* passwordColumn = new QVBoxLayout(m_passwordBox);
    passwordColumn->setContentsMargins(0, 0, 0, 0);
    passwordColumn->setSpacing(8);
    passwordColumn->addWidget(mutedText(QStringLiteral("Enter your Veltrune password"),
                                        TextStyle::subheadline, Qt::AlignLeft | Qt::AlignTop));
    auto* passwordRow = new QHBoxLayout;
    passwordRow->setSpacing(8);
    m_passwordField = new VTField(QStringLiteral("Password"), QStringLiteral("Password"), std::nullopt, true,
                                  TextContentType::password);
    m_passwordField->setObjectName(QStringLiteral("passwordField"));
    m_passwordField->titleText()->hide();
    m_passwordConfirm = new VTButton(QStringLiteral("Confirm"), VTButton::Style::borderedProminent);
    m_passwordConfirm->setObjectName(QStringLiteral("passwordConfirmButton"));
    m_passwordConfirm->setSpokenLabel(QStringLiteral("Confirm password"));
    passwordRow->addWidget(m_passwordField, 1, Qt::AlignVCenter);
    passwordRow->addWidget(m_passwordConfirm, 0, Qt::AlignVCenter);
    passwordColumn->addLayout(passwordRow);
    // Only where this computer can hold a passkey: the hint would lead nowhere otherwise.
    if (m_store.passkeysAvailable()) {
        passwordColumn->addWidget(
            mutedText(QStringLiteral("Add a passkey in Account so this is one click next time."),
                      TextStyle::footnote, Qt::AlignLeft | Qt::AlignTop));
    }
    connect(m_passwordField, &VTField::textChanged, this, &VTStepUpSheet::sync);
    connect(m_passwordConfirm, &QAbstractButton::clicked, this, &VTStepUpSheet::submitPassword);

    // placeWays shows this line only when the prompt names no way at all.
    m_noWays = mutedText(
        QStringLiteral("None of the ways you confirm are available on this Mac. Use your phone to do this."),
        TextStyle::callout);
    m_noWays->setObjectName(QStringLiteral("noWaysText"));

    // Every box starts hidden; placeWays later removes and reinserts the listed ones in the
    // prompt's order.
    for (QWidget* box : {static_cast<QWidget*>(m_passkeyButton), m_totpBox, m_recoveryBox, m_passwordBox,
                         static_cast<QWidget*>(m_noWays)}) {
        box->hide();
        m_waysLayout->addWidget(box);
    }
    root->addWidget(m_ways);

    // Bottom bar.
    auto* bar = new QHBoxLayout;
    // This spinner row is visible only while the prompt is marked as working.
    m_checking = new QWidget;
    m_checking->setObjectName(QStringLiteral("checkingLabel"));
    auto* checkingRow = new QHBoxLayout(m_checking);
    checkingRow->setContentsMargins(0, 0, 0, 0);
    checkingRow->setSpacing(6);
    checkingRow->addWidget(new VTSpinner(VTSpinner::Size::small), 0, Qt::AlignVCenter);
    checkingRow->addWidget(
        mutedText(QStringLiteral("Checking\u2026"), TextStyle::body, Qt::AlignLeft | Qt::AlignVCenter), 0,
        Qt::AlignVCenter);
    m_checking->hide();
    bar->addWidget(m_checking);
    bar->addStretch(1);
    m_cancelButton = new VTButton(QStringLiteral("Cancel"), VTButton::Style::bordered);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    // Cancel goes straight to the store; the dialog is closed by the host, which follows the
    // store's state.
    connect(m_cancelButton, &QAbstractButton::clicked, this, [this] { m_store.cancelStepUp(); });
    bar->addWidget(m_cancelButton);
    root->addLayout(bar);

    // The first way is ready at once, unless it is the passkey (one click, no typing).
    const std::vector<Factor> initial = factors();
    // Example: with ways [totp, password], the code field is expanded and takes the focus on first
    // show; with [passkey, password], nothing is expanded or focused.
    if (!initial.empty() && initial.front() != Factor::passkey) {
        m_initialFocus = initial.front();
        // Only these two ways have an expander; the password field is always visible when that way
        // is listed.
        if (initial.front() == Factor::totp || initial.front() == Factor::recoveryCode) {
            m_expanded = initial.front();
        }
    }
    // The code field must exist before the first sync, so that clearing on error and focusWay can
    // reach it.
    setCodeLength(stepUpCodeLength(m_prompt.challenge));
    sync();
}

void VTStepUpSheet::setPrompt(StepUpPrompt prompt) {
    m_prompt = std::move(prompt);
    // A new challenge may ask for a different number of digits; the field is rebuilt only if the
    // length changes.
    setCodeLength(stepUpCodeLength(m_prompt.challenge));
    sync();
}

void VTStepUpSheet::sync() {
    if (m_purpose->text() != m_prompt.purpose) {
        m_purpose->setText(m_prompt.purpose);
    }

    // Every new failure empties the authenticator code; the other ways keep what was typed.
    if (m_prompt.error != m_lastError) {
        m_lastError = m_prompt.error;
        if (m_prompt.error && m_codeField) {
            m_codeField->setCode(QString());
        }
    }
    if (m_prompt.error) {
        m_errorText->setText(*m_prompt.error);
        // The error is announced once, when the line appears; while it stays shown, new text
        // replaces it silently.
        if (!m_errorShown) {
            VTAnnounce::post(*m_prompt.error, AnnouncementPriority::high);
        }
    }
    m_errorShown = m_prompt.error.has_value();
    m_errorLine->setVisible(m_errorShown);

    const std::vector<Factor> ways = factors();
    placeWays(ways);
    // The expanded way shows its input instead of its link.
    m_totpExpander->setVisible(m_expanded != Factor::totp);
    m_totpOpen->setVisible(m_expanded == Factor::totp);
    m_recoveryExpander->setVisible(m_expanded != Factor::recoveryCode);
    m_recoveryOpen->setVisible(m_expanded == Factor::recoveryCode);
    m_recoveryConfirm->setEnabled(normalizedRecoveryCode(m_recoveryField->text()).size() >=
                                  recoveryCodeMinimum);
    m_passwordConfirm->setEnabled(!m_passwordField->text().isEmpty());

    // The whole ways area is disabled while the store works, which blocks a second submission;
    // Cancel sits outside it and stays usable.
    m_ways->setEnabled(!m_prompt.working);
    m_checking->setVisible(m_prompt.working);
}

// The ways in the service's order; a way named twice shows once, where it is first named.
void VTStepUpSheet::placeWays(const std::vector<Factor>& factors) {
    std::vector<Factor> unique;
    for (const Factor factor : factors) {
        if (std::find(unique.begin(), unique.end(), factor) == unique.end()) {
            unique.push_back(factor);
        }
    }
    // The second test catches the first sync with no ways: m_placed is already empty but m_noWays
    // is still hidden, so the method goes on and shows it.
    if (unique == m_placed && (m_placed.empty() == !m_noWays->isHidden())) {
        return;
    }
    m_placed = unique;
    // All four boxes come out first; reinsertion from index 0 then puts the listed ways ahead of
    // m_noWays, which stays last.
    for (const Factor factor : {Factor::passkey, Factor::totp, Factor::recoveryCode, Factor::password}) {
        QWidget* box = boxFor(factor);
        m_waysLayout->removeWidget(box);
        box->hide();
    }
    int index = 0;
    for (const Factor factor : unique) {
        QWidget* box = boxFor(factor);
        m_waysLayout->insertWidget(index++, box);
        box->show();
    }
    m_noWays->setVisible(unique.empty());
}

QWidget* VTStepUpSheet::boxFor(Factor factor) const {
    switch (factor) {
    case Factor::passkey:
        return m_passkeyButton;
    case Factor::totp:
        return m_totpBox;
    case Factor::recoveryCode:
        return m_recoveryBox;
    case Factor::password:
        return m_passwordBox;
    }
    // Reached only with a value outside the enum, which falls back to the password box.
    return m_passwordBox;
}

void VTStepUpSheet::setCodeLength(int length) {
    if (m_codeField && m_codeField->length() == length) {
        return;
    }
    // Deleting the old field removes it from the layout and drops any digits typed into it;
    // deleting a null pointer on the first call does nothing.
    delete m_codeField;
    m_codeField = new VTCodeField(length, QStringLiteral("Authenticator code"),
                                  [this](const QString& code) { submitCode(code); });
    m_codeField->setObjectName(QStringLiteral("codeField"));
    m_totpOpenLayout->addWidget(m_codeField, 0, Qt::AlignHCenter);
}

void VTStepUpSheet::expand(Factor factor) {
    m_expanded = factor;
    // sync runs first so the input is visible before it takes the focus.
    sync();
    focusWay(factor);
}

void VTStepUpSheet::focusWay(Factor factor) {
    switch (factor) {
    case Factor::totp:
        if (m_codeField) {
            m_codeField->input()->setFocus(Qt::OtherFocusReason);
        }
        break;
    case Factor::recoveryCode:
        m_recoveryField->input()->setFocus(Qt::OtherFocusReason);
        break;
    case Factor::password:
        m_passwordField->input()->setFocus(Qt::OtherFocusReason);
        break;
    // A passkey has nothing to type into, so no widget takes the focus.
    case Factor::passkey:
        break;
    }
}

void VTStepUpSheet::submitCode(const QString& code) {
    launchTask(m_store.submitStepUp(StepUpProof::totp(code)), "step-up code");
}

void VTStepUpSheet::submitRecovery() {
    const QString code = normalizedRecoveryCode(m_recoveryField->text());
    // This is the same minimum that enables Confirm, so Return with a short code does nothing.
    if (code.size() < recoveryCodeMinimum) {
        return;
    }
    // Sent from Confirm: the focus waits in the field, where a corrected code is typed.
    if (m_recoveryConfirm->hasFocus()) m_recoveryField->input()->setFocus(Qt::OtherFocusReason);
    launchTask(m_store.submitStepUp(StepUpProof::recoveryCode(code)), "step-up recovery code");
}

void VTStepUpSheet::submitPassword() {
    // The copy is taken before the field is emptied, and it is moved into the proof.
    QString password = m_passwordField->text();
    if (password.isEmpty()) {
        return;
    }
    // Sent from Confirm (which the emptied field disables): the focus waits in the field.
    if (m_passwordConfirm->hasFocus()) m_passwordField->input()->setFocus(Qt::OtherFocusReason);
    // Off the screen at once, whatever the answer will be.
    m_passwordField->setText(QString());
    launchTask(m_store.submitStepUp(StepUpProof::password(std::move(password))), "step-up password");
}

// Return is the password's Confirm wherever the password way shows (the recovery field's own
// Return submits the recovery code).
void VTStepUpSheet::keyPressEvent(QKeyEvent* event) {
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (isReturn && event->modifiers() == Qt::NoModifier) {
        const std::vector<Factor> ways = factors();
        const bool passwordShown = std::find(ways.begin(), ways.end(), Factor::password) != ways.end();
        // Return in the recovery field has already submitted through returnPressed; accepting the
        // event here keeps the password from being sent as well.
        if (m_recoveryField->input()->hasFocus()) {
            event->accept();
            return;
        }
        // The password is not sent while the store is working; submitPassword itself also returns
        // on an empty field.
        if (passwordShown && !m_prompt.working) {
            submitPassword();
            event->accept();
            return;
        }
    }
    // Other keys, and Return with modifiers, take the default path, which leaves the event to the
    // enclosing dialog (Escape closes it there).
    QWidget::keyPressEvent(event);
}

void VTStepUpSheet::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only the first show sets the focus, so a sheet shown again after hiding does not take it
    // back.
    if (!m_appeared) {
        m_appeared = true;
        if (m_initialFocus) {
            focusWay(*m_initialFocus);
        }
    }
}

} // namespace veltrune
