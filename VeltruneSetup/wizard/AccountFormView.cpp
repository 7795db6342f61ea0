/*
 * Builds the account step of the wizard: a mode picker, one form column that holds the rows of
 * both modes, an error slot, and a footer with Back and the primary button. Typing is written into
 * SetupStore through bind(). Each SetupStore::changed runs sync(), which reads everything back
 * from the store: row visibility through accountFormContent, field texts, the error and the
 * primary button's state. Buttons and Return start store tasks through launchTask. The first field
 * of the mode gets focus once, when the view appears, and FocusKeeper moves focus away from
 * controls the current mode hides.
 */
#include "VeltruneSetup/wizard/AccountFormView.h"

#include "VeltruneSetup/components/AppTheme.h"
#include "VeltruneSetup/components/FocusKeeper.h"
#include "VeltruneSetup/components/UiEnv.h"
#include "VeltruneSetup/components/VTAccessibility.h"
#include "VeltruneSetup/components/VTButton.h"
#include "VeltruneSetup/components/VTErrorSlot.h"
#include "VeltruneSetup/components/VTField.h"
#include "VeltruneSetup/components/VTSpinner.h"
#include "VeltruneSetup/components/VTSymbolView.h"
#include "VeltruneSetup/components/VTText.h"
#include "VeltruneSetup/components/ViewLifecycle.h"
#include "VeltruneSetup/components/ViewTasks.h"
#include "VeltruneSetup/wizard/AccountFormPresenter.h"
#include "VeltruneSetup/wizard/WizardBackButton.h"
#include "VeltruneSetup/wizard/WizardHairline.h"
#include "VeltruneSetup/wizard/WizardPrimaryButton.h"
#include "VeltruneSetup/wizard/WizardScaffold.h"
#include "VeltruneSetup/wizard/WizardSegmentedPicker.h"

#include "hosted/local/VeltruneLinks.h"
#include "hosted/store/SetupFlow.h"
#include "hosted/store/SetupStore.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace veltrune {

namespace {

// Width caps in pixels: the form column and the mode picker stop growing past these.
constexpr int formMaxWidth = 420;
constexpr int pickerMaxWidth = 320;

QStringList modeTitles() {
    QStringList titles;
    for (AccountMode mode : AccountModes::allCases) {
        titles.append(AccountModes::title(mode));
    }
    return titles;
}

// The position of `mode` in AccountModes::allCases, the same order modeTitles() uses; an unknown
// mode falls back to segment 0.
int modeIndex(AccountMode mode) {
    for (std::size_t i = 0; i < AccountModes::allCases.size(); ++i) {
        if (AccountModes::allCases[i] == mode)
            return int(i);
    }
    return 0;
}

VTText* formMutedText(const QString& text, TextStyle style) {
    auto* label = new VTText(text, style);
    label->setColor(AppTheme::muted());
    // Kept on one line, as the "or" between the divider's hairlines.
    label->setWrap(false);
    return label;
}

// Keeps a field and one of the store's texts equal: typing sets the store, and the store's
// changes (a cleared password, a filled e-mail) reach the field.
void bind(VTField* field, SetupStore& store, void (SetupStore::*set)(QString)) {
    // The field is the connection's context, so the connection ends with the field; the store is
    // captured by reference and must outlive the field.
    QObject::connect(field, &VTField::textChanged, field,
                     [&store, set](const QString& text) { (store.*set)(text); });
}

// Writes only when the text differs, so a store change that came from typing does not reset the
// field and move its caret. For example, typing "a" sets the store to "a", and the next sync finds
// the two equal and leaves the field alone.
void follow(VTField* field, const QString& value) {
    if (field->text() != value) {
        field->setText(value);
    }
}

// "By continuing you agree to the Terms and Privacy Policy.", the two names linked.
QString termsText() {
    // Colours are resolved when the text is built, which is why the text is rebuilt on every
    // colour scheme change.
    const QString muted = AppTheme::muted().resolved().name();
    const QString link = AppTheme::accentText().resolved().name();
    auto anchor = [&link](const QUrl& url, const QString& title) {
        return QStringLiteral("<a href=\"%1\" style=\"color:%2; text-decoration:none\">%3</a>")
            .arg(url.toString(QUrl::FullyEncoded).toHtmlEscaped(), link, title);
    };
    return QStringLiteral("<span style=\"color:%1\">By continuing you agree to the %2 and %3.</span>")
        .arg(muted, anchor(VeltruneLinks::terms(), QStringLiteral("Terms")),
             anchor(VeltruneLinks::privacy(), QStringLiteral("Privacy Policy")));
}

} // namespace

AccountFormView::AccountFormView(SetupStore& store, QWidget* parent)
    : QWidget(parent), m_store(store), m_scaffold(new WizardScaffold(QString(), QString())),
      m_modePicker(new WizardSegmentedPicker(QStringLiteral("Account"), modeTitles(), pickerMaxWidth)),
      m_error(new VTErrorSlot) {
    setObjectName(QStringLiteral("accountFormView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scaffold);

    // 1. The mode switch.
    m_modePicker->setObjectName(QStringLiteral("modePicker"));
    connect(m_modePicker, &WizardSegmentedPicker::picked, this,
            [this](int index) { m_store.setAccountMode(AccountModes::allCases[std::size_t(index)]); });
    auto* pickerRow = new QWidget;
    auto* pickerLayout = new QHBoxLayout(pickerRow);
    pickerLayout->setContentsMargins(0, 0, 0, 0);
    pickerLayout->addWidget(m_modePicker, 1);
    // The picker takes the row's spare width up to pickerMaxWidth; beyond that the empty stretch
    // takes it, so the picker stays at the left.
    pickerLayout->addStretch(0);
    m_scaffold->addContent(pickerRow);

    // 2. The form of the mode: one column whose rows show by mode, so typed text and the caret
    // stay put when the mode changes.
    auto* form = new QWidget;
    form->setObjectName(QStringLiteral("accountForm"));
    form->setMaximumWidth(formMaxWidth);
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    m_passkeyButton = new VTButton(QStringLiteral("Sign in with passkey"), VTButton::Style::bordered,
                                   VTButton::ControlSize::large);
    m_passkeyButton->setObjectName(QStringLiteral("passkeyButton"));
    m_passkeyButton->setSymbol(QStringLiteral("person.badge.key"));
    m_passkeyButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The spinner is a child of the button, 12 px in from its left edge and centred on a 36 px
    // height: with a 16 px spinner, y = (36 - 16) / 2 = 10.
    m_passkeySpinner = new VTSpinner(VTSpinner::Size::small, m_passkeyButton);
    m_passkeySpinner->move(12, (36 - m_passkeySpinner->sizeHint().height()) / 2);
    m_passkeySpinner->resize(m_passkeySpinner->sizeHint());
    // Shown by sync() only while a passkey sign-in is running.
    m_passkeySpinner->hide();
    connect(m_passkeyButton, &QAbstractButton::clicked, this,
            [this] { launchTask(m_store.signInWithPasskey(), "passkey sign-in"); });
    column->addWidget(m_passkeyButton);

    m_orDivider = new QWidget;
    m_orDivider->setObjectName(QStringLiteral("orDivider"));
    auto* dividerLayout = new QHBoxLayout(m_orDivider);
    dividerLayout->setContentsMargins(0, 0, 0, 0);
    dividerLayout->setSpacing(8);
    dividerLayout->addWidget(new WizardHairline(Qt::Horizontal), 1, Qt::AlignVCenter);
    dividerLayout->addWidget(formMutedText(QStringLiteral("or"), TextStyle::footnote));
    dividerLayout->addWidget(new WizardHairline(Qt::Horizontal), 1, Qt::AlignVCenter);
    // The divider only separates two ways of signing in, so assistive technology skips it.
    hideFromAccessibility(m_orDivider);
    column->addWidget(m_orDivider);

    m_name = new VTField(QStringLiteral("Name"), QStringLiteral("Alex Morgan"));
    m_name->setObjectName(QStringLiteral("nameField"));
    m_email = new VTField(QStringLiteral("Email"), QStringLiteral("alex@example.com"), std::nullopt, false,
                          TextContentType::username);
    m_email->setObjectName(QStringLiteral("emailField"));
    m_password = new VTField(QStringLiteral("Password"), QString(), QStringLiteral("At least 10 characters"),
                             true, TextContentType::password);
    m_password->setObjectName(QStringLiteral("passwordField"));
    bind(m_name, m_store, &SetupStore::setName);
    bind(m_email, m_store, &SetupStore::setEmail);
    bind(m_password, m_store, &SetupStore::setPassword);
    // Return in the password field submits the mode's action; the store checks readiness.
    WizardScaffold::submitOnReturn(m_password->input(), [this] { submit(); });
    column->addWidget(m_name);
    column->addWidget(m_email);
    column->addWidget(m_password);

    m_pausedNotice = new QWidget;
    m_pausedNotice->setObjectName(QStringLiteral("signUpPausedNotice"));
    auto* pausedLayout = new QHBoxLayout(m_pausedNotice);
    pausedLayout->setContentsMargins(0, 0, 0, 0);
    pausedLayout->setSpacing(6);
    pausedLayout->addWidget(new VTSymbolView(QStringLiteral("pause.circle"), 15, AppTheme::statusWarning()),
                            0, Qt::AlignTop);
    auto* pausedText =
        new VTText(QStringLiteral("Sign-up is paused right now. If you already have an account, sign in."),
                   TextStyle::callout);
    pausedText->setColor(AppTheme::statusWarning());
    pausedLayout->addWidget(pausedText, 1);
    column->addWidget(m_pausedNotice);

    // One text with two links, so the pieces share a baseline; coloured when drawn (see sync()).
    m_terms = new QLabel;
    m_terms->setObjectName(QStringLiteral("termsLabel"));
    m_terms->setFont(vtFont(TextStyle::footnote));
    m_terms->setTextFormat(Qt::RichText);
    m_terms->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // Links are not opened by the label itself; openLink() opens only https addresses.
    m_terms->setOpenExternalLinks(false);
    connect(m_terms, &QLabel::linkActivated, this, [this](const QString& link) { openLink(QUrl(link)); });
    // m_terms is the context, so the rebuild stops when the label is destroyed.
    connect(&UiEnv::current(), &UiEnv::colorSchemeChanged, m_terms,
            [this] { m_terms->setText(termsText()); });
    m_terms->setText(termsText());
    column->addWidget(m_terms);

    m_forgotButton = new VTButton(QStringLiteral("Forgot password?"), VTButton::Style::link);
    m_forgotButton->setObjectName(QStringLiteral("forgotPasswordButton"));
    m_forgotButton->setTextStyle(TextStyle::callout);
    connect(m_forgotButton, &QAbstractButton::clicked, this, [this] {
        // Without an address the error is about the e-mail field: the focus goes there, where
        // the address is typed.
        if (!SetupFlow::emailPlausible(m_store.email()) && m_forgotButton->hasFocus()) {
            m_email->input()->setFocus(Qt::OtherFocusReason);
        }
        launchTask(m_store.requestPasswordReset(), "password reset");
    });
    column->addWidget(m_forgotButton, 0, Qt::AlignLeft);

    auto* formRow = new QWidget;
    auto* formRowLayout = new QHBoxLayout(formRow);
    formRowLayout->setContentsMargins(0, 0, 0, 0);
    formRowLayout->addWidget(form, 1);
    formRowLayout->addStretch(0);
    m_scaffold->addContent(formRow);

    // 3. The account error, without a fix.
    m_scaffold->addContent(m_error);

    // Back, then a stretch, so the primary button sits at the right of the footer.
    m_scaffold->addFooter(new WizardBackButton(m_store));
    m_scaffold->addFooterStretch();
    m_primary = new WizardPrimaryButton(QString(), [this] { submit(); });
    m_scaffold->addFooter(m_primary);

    // The focus goes to the first field of the mode once, when the form appears.
    m_lifecycle = new ViewLifecycle(this, [this] {
        // The guard makes this run once: a later reappearance of the view does not pull focus back
        // to the first field.
        if (m_focusSet) {
            return;
        }
        m_focusSet = true;
        firstField()->input()->setFocus(Qt::OtherFocusReason);
    });
    // A control only one mode shows, focused while the other mode is chosen (a screen reader
    // presses the other segment): the focus goes to the first field of the mode chosen.
    for (QWidget* control : {static_cast<QWidget*>(m_name->input()), static_cast<QWidget*>(m_passkeyButton),
                             static_cast<QWidget*>(m_terms), static_cast<QWidget*>(m_forgotButton)}) {
        FocusKeeper::lead(control, this, [this, control]() -> QWidget* {
            return control->isVisible() ? control : firstField()->input();
        });
    }

    connect(&m_store, &SetupStore::changed, this, &AccountFormView::sync);
    // The first sync fills titles, visibility and texts before the view is ever shown.
    sync();
}

VTField* AccountFormView::firstField() const {
    // In create mode the name comes first; in sign-in mode the name row is hidden and the e-mail
    // comes first.
    return m_store.accountMode() == AccountMode::create ? m_name : m_email;
}

VTField* AccountFormView::field(Field which) const {
    switch (which) {
    case Field::name:
        return m_name;
    case Field::email:
        return m_email;
    case Field::password:
        return m_password;
    }
    // Reached only with a value outside the enum; callers then get nullptr.
    return nullptr;
}

void AccountFormView::submit() {
    if (m_store.accountMode() == AccountMode::create) {
        launchTask(m_store.createAccount(), "create account");
    } else {
        launchTask(m_store.signIn(), "sign in");
    }
}

void AccountFormView::openLink(const QUrl& url) {
    // Only https links are passed to the environment; any other scheme is ignored.
    if (url.scheme() == QLatin1String("https")) {
        m_store.env().openURL(url);
    }
}

void AccountFormView::sync() {
    const AccountMode mode = m_store.accountMode();
    // On the first sync m_syncedMode is empty, so nothing counts as a mode change and no error is
    // cleared.
    const bool modeChanged = m_syncedMode && *m_syncedMode != mode;
    m_syncedMode = mode;
    if (modeChanged) {
        // An error of the other mode never stays on screen.
        m_store.clearError(StoreArea::account);
    }

    const AccountFormContent content = accountFormContent(m_store);
    m_scaffold->setTitle(content.title);
    m_scaffold->setSubtitle(content.subtitle);
    // Set only when it differs from the store's mode, so a sync that follows a pick leaves the
    // picker as it is.
    if (m_modePicker->currentIndex() != modeIndex(mode)) {
        m_modePicker->setCurrentIndex(modeIndex(mode));
    }

    const bool passkeyBusy = m_store.isBusy(StoreActivity::passkeySignIn);
    m_passkeyButton->setVisible(content.showsPasskey);
    // While a passkey sign-in runs the button stays visible but disabled, and the spinner shows
    // over its left side.
    m_passkeyButton->setEnabled(!passkeyBusy);
    m_passkeySpinner->setVisible(passkeyBusy);
    m_orDivider->setVisible(content.showsPasskey);
    m_name->setVisible(content.showsName);
    // Not every field has a hint label, so the pointer is checked before use.
    if (m_password->hintText()) {
        m_password->hintText()->setVisible(content.showsPasswordHint);
    }
    m_pausedNotice->setVisible(content.showsSignUpPaused);
    m_terms->setVisible(content.showsTerms);
    m_forgotButton->setVisible(content.showsForgotPassword);

    // Store to field: a value the store changed itself, such as a cleared password, shows in the
    // field; equal texts are left untouched.
    follow(m_name, m_store.name());
    follow(m_email, m_store.email());
    follow(m_password, m_store.password());

    m_error->setError(m_store.error(StoreArea::account));
    // The title comes from the mode; busy and enabled come from the mode's own activity and
    // readiness.
    m_primary->setState(content.primaryTitle, content.primaryBusy, content.primaryEnabled);
}

} // namespace veltrune
