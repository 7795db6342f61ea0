/*
 * A window-modal dialog that first shows a form (name, system, runs-as, expiry minutes) and, once
 * the store holds a minted setup command, swaps the form for a command view. sync is where the
 * store is read and visibility, enabled state, busy state and errors are set; it runs on
 * construction, on every store change and on every name edit. create sends the picker choices to
 * the store. Leaving while the command is still pending goes through confirmLeave, which keeps or
 * revokes it. The dialog keeps a fixed width and recomputes its height on each layout request.
 */
#include "VeltruneSetup/dashboard/AddComputerSheet.h"

#include "VeltruneSetup/components/AlertPresenter.h"
#include "VeltruneSetup/components/AppTheme.h"
#include "VeltruneSetup/components/FocusKeeper.h"
#include "VeltruneSetup/components/VTAccessibility.h"
#include "VeltruneSetup/components/UiEnv.h"
#include "VeltruneSetup/components/VTButton.h"
#include "VeltruneSetup/components/VTCard.h"
#include "VeltruneSetup/components/VTCopyButton.h"
#include "VeltruneSetup/components/VTCountdown.h"
#include "VeltruneSetup/components/VTErrorSlot.h"
#include "VeltruneSetup/components/VTField.h"
#include "VeltruneSetup/components/VTPendingLabel.h"
#include "VeltruneSetup/components/VTSymbolView.h"
#include "VeltruneSetup/components/VTText.h"
#include "VeltruneSetup/components/ViewLifecycle.h"
#include "VeltruneSetup/components/ViewTasks.h"
#include "VeltruneSetup/dashboard/DashboardParts.h"
#include "VeltruneSetup/dashboard/PanelSlots.h"
#include "VeltruneSetup/dashboard/SegmentedPicker.h"

#include "hosted/format/VTTime.h"
#include "hosted/local/VeltruneLinks.h"
#include "hosted/store/SetupStore.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace veltrune {

namespace {

// Used both for the fixed width and for fitHeight's height-for-width. The two must agree, or
// wrapped text is measured at the wrong width.
constexpr int sheetWidth = 520;

// The command, selectable with the mouse and the keyboard, in a monospaced font on the field
// colour. A Tab stop; a screen reader reads the command as its text (and its description) under
// the name "Setup command".
class CommandLabel : public QLabel {
public:
    // StrongFocus makes the label a Tab stop. Word wrap lets a long command fit the sheet's fixed
    // width.
    CommandLabel() {
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        setFocusPolicy(Qt::StrongFocus);
        setWordWrap(true);
        setMargin(12);
        setFont(vtFont(FontSpec{TextStyle::body, FontWeight::regular, true}));
        setAccessibleName(QStringLiteral("Setup command"));
        setObjectName(QStringLiteral("setupCommandText"));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        makeAccessibilityElement(this, QAccessible::StaticText);
    }

    // Keeps the shown text and the screen reader's value in step. sync calls this only when the
    // command changed.
    void setCommand(const QString& command) {
        setText(command);
        setAccessibleValue(this, command);
    }

protected:
    // The painter lives in its own block so it is destroyed before QLabel::paintEvent opens
    // another painter on the same widget. The text colour is resolved again on every paint, so it
    // follows the current theme.
    void paintEvent(QPaintEvent* event) override {
        {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(AppTheme::fieldBackground().resolved());
            painter.drawRoundedRect(QRectF(rect()), 8, 8);
        }
        QPalette colours = palette();
        colours.setColor(QPalette::WindowText, AppTheme::label().resolved());
        setPalette(colours);
        QLabel::paintEvent(event);
    }
};

// The title is exposed as an accessibility Heading; the message below it is muted.
QWidget* heading(const QString& title, const QString& message) {
    auto* block = new QWidget;
    auto* layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto* titleText = new VTText(title, TextStyle::title2);
    titleText->setStyle(TextStyle::title2, FontWeight::semibold);
    makeAccessibilityElement(titleText, QAccessible::Heading);
    auto* messageText = new VTText(message);
    messageText->setColor(AppTheme::muted());
    layout->addWidget(titleText);
    layout->addWidget(messageText);
    return block;
}

QWidget* labelled(const QString& title, QWidget* control) {
    auto* block = new QWidget;
    auto* layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* label = new VTText(title, TextStyle::subheadline);
    label->setStyle(TextStyle::subheadline, FontWeight::medium);
    layout->addWidget(label);
    layout->addWidget(control);
    return block;
}

// Labels follow the order of AddComputerChoices::systems, so a picker index maps back through that
// array in create.
QStringList systemLabels() {
    QStringList labels;
    for (SystemChoice choice : AddComputerChoices::systems) {
        labels << AddComputerChoices::label(choice);
    }
    return labels;
}

// Same order as AddComputerChoices::supervisors, for the same index mapping.
QStringList supervisorLabels() {
    QStringList labels;
    for (SupervisorChoice choice : AddComputerChoices::supervisors) {
        labels << AddComputerChoices::label(choice);
    }
    return labels;
}

} // namespace

AddComputerSheet::AddComputerSheet(SetupStore& store, QWidget* parent) : QDialog(parent), m_store(store) {
    setObjectName(QStringLiteral("addComputerSheet"));
    setWindowTitle(QStringLiteral("Add a computer"));
    // WindowModal blocks only the parent window, not the whole application.
    setWindowModality(Qt::WindowModal);
    // The dialog is deleted once it closes. Callbacks that can outlive it therefore hold a
    // QPointer (see confirmLeave).
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedWidth(sheetWidth);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, AppTheme::background().resolved());
    setPalette(colours);
    setAutoFillBackground(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(16);
    m_form = buildForm();
    m_commandView = buildCommandView();
    layout->addWidget(m_form);
    layout->addWidget(m_commandView);

    attachStepUpHost(store, this);
    // Each appearance starts without the error of an earlier attempt.
    m_lifecycle = new ViewLifecycle(this, [this] { m_store.clearError(StoreArea::setupCommand); });
    // The window colour was resolved once in the constructor, so it is resolved again when the
    // colour scheme changes.
    connect(&UiEnv::current(), &UiEnv::colorSchemeChanged, this, [this] {
        QPalette repainted = palette();
        repainted.setColor(QPalette::Window, AppTheme::background().resolved());
        setPalette(repainted);
    });
    connect(&m_store, &SetupStore::changed, this, &AddComputerSheet::sync);
    sync();
}

AddComputerSheet::~AddComputerSheet() = default;

QWidget* AddComputerSheet::buildForm() {
    auto* form = new QWidget;
    form->setObjectName(QStringLiteral("addComputerForm"));
    auto* layout = new QVBoxLayout(form);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    layout->addWidget(heading(QStringLiteral("Add a computer"),
                              QStringLiteral("Veltrune gives you one command to run on it. The command works once.")));
    m_name = new VTField(QStringLiteral("Name"), QStringLiteral("Linux server"));
    m_name->setObjectName(QStringLiteral("nameField"));
    // The field starts filled in, so "Create setup command" is enabled as soon as the sheet opens.
    m_name->setText(QStringLiteral("Linux server"));
    layout->addWidget(m_name);
    m_system = new SegmentedPicker(QStringLiteral("System"), systemLabels());
    m_system->setObjectName(QStringLiteral("systemPicker"));
    layout->addWidget(labelled(QStringLiteral("System"), m_system));
    m_runsAs = new SegmentedPicker(QStringLiteral("Runs as"), supervisorLabels());
    m_runsAs->setObjectName(QStringLiteral("runsAsPicker"));
    layout->addWidget(labelled(QStringLiteral("Runs as"), m_runsAs));
    m_minutes = new SegmentedPicker(QStringLiteral("Command expires in"),
                                    {QStringLiteral("5 min"), QStringLiteral("10 min"), QStringLiteral("15 min")}, 2);
    m_minutes->setObjectName(QStringLiteral("minutesPicker"));
    layout->addWidget(labelled(QStringLiteral("Command expires in"), m_minutes));
    m_formError = new VTErrorSlot;
    m_formError->setObjectName(QStringLiteral("formError"));
    layout->addWidget(m_formError);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new VTButton(QStringLiteral("Cancel"));
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    m_create = new VTButton(QStringLiteral("Create setup command"), VTButton::Style::borderedProminent);
    m_create->setObjectName(QStringLiteral("createButton"));
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_create);
    layout->addLayout(buttons);

    // Each edit re-runs sync, so Create turns off as soon as the name trims to nothing.
    connect(m_name, &VTField::textChanged, this, [this] { sync(); });
    // Return in the field creates only while Create is enabled, so an empty name or a request
    // already in flight does nothing.
    connect(m_name->input(), &QLineEdit::returnPressed, this, [this] {
        if (m_create->isEnabled()) {
            create();
        }
    });
    connect(m_cancel, &QAbstractButton::clicked, this, &QDialog::close);
    connect(m_create, &QAbstractButton::clicked, this, &AddComputerSheet::create);
    // The command replaces the form: the focus goes to the command.
    FocusKeeper::lead(m_create, this, [this]() -> QWidget* {
        // When the expired or revoked face hides the command body, the focus goes to the first
        // control in the command view, such as the error's button.
        if (m_commandText->isVisible()) return m_commandText;
        return FocusKeeper::firstControlIn(m_commandView);
    });
    return form;
}

QWidget* AddComputerSheet::buildCommandView() {
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("commandView"));
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    layout->addWidget(heading(QStringLiteral("Setup command"), QStringLiteral("Run this on the computer, once.")));

    m_commandError = new VTErrorSlot;
    m_commandError->setObjectName(QStringLiteral("commandError"));
    layout->addWidget(m_commandError);

    m_commandBody = new QWidget;
    auto* body = new QVBoxLayout(m_commandBody);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(16);
    m_commandText = new CommandLabel;
    body->addWidget(m_commandText);
    auto* copyRow = new QHBoxLayout;
    copyRow->setSpacing(12);
    // The copy text starts empty and the countdown starts with a null time; sync fills both once a
    // command exists.
    m_copy = new VTCopyButton(QString(), QStringLiteral("Copy"), true);
    m_copy->setObjectName(QStringLiteral("copyButton"));
    m_countdown = new VTCountdown(QDateTime(), VTCountdown::Style::clock, QStringLiteral("Expires in"));
    m_countdown->setObjectName(QStringLiteral("expiryCountdown"));
    copyRow->addWidget(m_copy);
    copyRow->addWidget(m_countdown);
    copyRow->addStretch(1);
    body->addLayout(copyRow);

    auto* warning = new QWidget;
    auto* warningRow = new QHBoxLayout(warning);
    warningRow->setContentsMargins(0, 0, 0, 0);
    warningRow->setSpacing(6);
    warningRow->addWidget(new VTSymbolView(QStringLiteral("exclamationmark.triangle"), 14, AppTheme::statusWarning()),
                          0, Qt::AlignTop);
    auto* warningText = new VTText(
        QStringLiteral("Use it once. Anyone with this command can add a computer to your account until it expires."),
        TextStyle::callout);
    warningText->setColor(AppTheme::statusWarning());
    warningRow->addWidget(warningText, 1);
    body->addWidget(warning);

    auto* link = new VTButton(QStringLiteral("Install Veltrune on Linux first"), VTButton::Style::link);
    link->setObjectName(QStringLiteral("linuxInstallLink"));
    link->setTextStyle(TextStyle::callout);
    body->addWidget(link, 0, Qt::AlignLeft);

    auto* card = new VTCard(16);
    // The computer's name wraps: the card's rows take its width and the height they need for it.
    card->contentLayout()->setAlignment(Qt::Alignment());
    m_connected = new QWidget;
    m_connected->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* connectedRow = new QHBoxLayout(m_connected);
    connectedRow->setContentsMargins(0, 0, 0, 0);
    connectedRow->setSpacing(8);
    connectedRow->addWidget(new VTSymbolView(QStringLiteral("checkmark.circle.fill"), 18, AppTheme::statusSuccess()),
                            0, Qt::AlignTop);
    m_connectedText = new VTText(QString(), TextStyle::headline);
    m_connectedText->setObjectName(QStringLiteral("connectedText"));
    connectedRow->addWidget(m_connectedText, 1);
    m_waiting = new VTPendingLabel(QStringLiteral("Waiting for the computer…"));
    m_waiting->setObjectName(QStringLiteral("waitingLabel"));
    card->addWidget(m_connected);
    card->addWidget(m_waiting);
    body->addWidget(card);
    layout->addWidget(m_commandBody);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_close = new VTButton(QStringLiteral("Close"));
    m_close->setObjectName(QStringLiteral("closeButton"));
    m_done = new VTButton(QStringLiteral("Done"), VTButton::Style::borderedProminent);
    m_done->setObjectName(QStringLiteral("doneButton"));
    buttons->addWidget(m_close);
    buttons->addWidget(m_done);
    layout->addLayout(buttons);

    connect(link, &QAbstractButton::clicked, this, [this] { openHttpsLink(m_store, VeltruneLinks::linuxInstall()); });
    // Close asks before leaving because the command may still be live; Done leaves at once.
    connect(m_close, &QAbstractButton::clicked, this, &AddComputerSheet::confirmLeave);
    connect(m_done, &QAbstractButton::clicked, this, &AddComputerSheet::finish);
    return view;
}

void AddComputerSheet::sync() {
    // Whether a minted command exists decides which of the two views is shown.
    const std::optional<MintedSetupCommand>& minted = m_store.mintedCommand();
    setShown(m_form, !minted.has_value());
    setShown(m_commandView, minted.has_value());
    const QDateTime now = m_store.env().now();

    if (!minted) {
        // While a request runs, Create shows busy and stays disabled, so a second click cannot
        // send another request.
        const bool busy = m_store.isBusy(StoreActivity::setupCommand);
        m_create->setBusy(busy);
        m_create->setEnabled(addComputerNameReady(m_name->text()) && !busy);
        // The form shows the store's setup-command error, and the command view's error is cleared.
        m_formError->setError(m_store.error(StoreArea::setupCommand), std::nullopt, {}, now);
        m_commandError->setError(std::nullopt, std::nullopt, {}, now);
        return;
    }

    const QString state = mintedState(m_store.mintedCommandState());
    const CommandFace face = commandFace(state);
    const bool pending = state == QStringLiteral("pending");
    // "Create a new one" dismisses the minted command. The store's change then runs sync, which
    // brings the form back.
    auto again = [this] { m_store.dismissMintedCommand(); };
    switch (face) {
    case CommandFace::expired:
        m_commandError->setError(expiredCommandCopy(), QStringLiteral("Create a new one"), again, now);
        break;
    case CommandFace::revoked:
        m_commandError->setError(revokedCommandCopy(), QStringLiteral("Create a new one"), again, now);
        break;
    case CommandFace::command:
        m_commandError->setError(std::nullopt, std::nullopt, {}, now);
        break;
    }
    setShown(m_commandBody, face == CommandFace::command);
    // Comparing first avoids resetting the text, and any selection in it, on every store change.
    if (m_commandText->text() != minted->command) {
        static_cast<CommandLabel*>(m_commandText)->setCommand(minted->command);
        m_copy->setCopyText(minted->command);
    }
    const VTButton::Style copyStyle = pending ? VTButton::Style::borderedProminent : VTButton::Style::bordered;
    if (m_copy->buttonStyle() != copyStyle) {
        m_copy->setButtonStyle(copyStyle);
    }
    const std::optional<QDateTime> expiry = VTTime::parse(minted->expiresAt);
    // m_shownExpiry keeps the raw string, so the countdown restarts only when the expiry changes.
    // An unparsable expiry leaves the countdown untouched and hidden.
    if (expiry && minted->expiresAt != m_shownExpiry) {
        m_countdown->setUntil(*expiry);
        m_shownExpiry = minted->expiresAt;
    }
    // The countdown shows only while the command is pending and its expiry parses.
    setShown(m_countdown, pending && expiry.has_value());
    const bool redeemed = state == QStringLiteral("redeemed");
    if (redeemed) {
        // For example, a listed machine name "db1" gives "db1 connected".
        m_connectedText->setText(mintedMachineName(*minted, m_store.setupCommands()) + QStringLiteral(" connected"));
    }
    setShown(m_connected, redeemed);
    setShown(m_waiting, !redeemed);
    // Close shows only while the command is pending and Done otherwise, so exactly one of the two
    // is visible.
    setShown(m_close, pending);
    setShown(m_done, !pending);
}

bool AddComputerSheet::event(QEvent* event) {
    // QDialog handles the event first; the height is fitted afterwards and QDialog's result is
    // returned unchanged.
    const bool handled = QDialog::event(event);
    if (event->type() == QEvent::LayoutRequest) {
        fitHeight();
    }
    return handled;
}

void AddComputerSheet::fitHeight() {
    // A window takes no height for its width from its layout by itself: the sheet keeps its width
    // and is exactly as tall as its content at that width (wrapped names and commands included).
    const int height = layout()->totalHeightForWidth(sheetWidth);
    // A zero height means the layout has nothing to measure yet. The height is set only when it
    // differs, so repeated layout requests at the same height cause no resize.
    if (height > 0 && (minimumHeight() != height || maximumHeight() != height)) {
        setFixedHeight(height);
    }
}

void AddComputerSheet::create() {
    // max(0, …) turns a current() of -1 into the first entry. For example, three unset pickers
    // give linux, systemd and 5 minutes.
    const auto system = AddComputerChoices::systems[static_cast<std::size_t>(std::max(0, m_system->current()))];
    const auto runsAs = AddComputerChoices::supervisors[static_cast<std::size_t>(std::max(0, m_runsAs->current()))];
    const int minutes = AddComputerChoices::minutes[static_cast<std::size_t>(std::max(0, m_minutes->current()))];
    launchTask(m_store.createSetupCommand(m_name->text(), AddComputerChoices::platformSent(system),
                                          AddComputerChoices::supervisorSent(runsAs), minutes),
               "create a setup command");
}

// Escape and the window's close reach here. A pending command needs confirmation; any other state
// closes directly.
void AddComputerSheet::reject() {
    if (m_store.mintedCommand() && mintedState(m_store.mintedCommandState()) == QStringLiteral("pending")) {
        confirmLeave();
        return;
    }
    QDialog::reject();
}

bool AddComputerSheet::focusNextPrevChild(bool next) {
    // When FocusKeeper::keep() returns true, the Tab press is consumed without moving the focus.
    if (FocusKeeper::keep()) return true;
    followReadingOrder(this);
    return QDialog::focusNextPrevChild(next);
}

void AddComputerSheet::keyPressEvent(QKeyEvent* event) {
    // Return is the default action: "Create setup command" on the form, "Done" once the command
    // is no longer pending.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // isHidden checks each view's own flag, so the test holds even while the dialog itself is
        // not yet visible.
        if (!m_form->isHidden() && m_create->isEnabled()) {
            create();
        } else if (!m_commandView->isHidden() && !m_done->isHidden()) {
            finish();
        }
        // Return and Enter are always consumed here, so QDialog's default-button handling never
        // sees them.
        return;
    }
    QDialog::keyPressEvent(event);
}

void AddComputerSheet::finish() {
    // The command is dismissed before accepting, so the store no longer holds it once the sheet
    // closes.
    m_store.dismissMintedCommand();
    QDialog::accept();
}

namespace {

// The store is held by QPointer because the sheet is gone by the time this resumes. The pointer is
// checked again after the await. The command is dismissed whether or not there was an id to
// revoke.
QCoro::Task<void> revokeThenDismiss(QPointer<SetupStore> store, std::optional<QString> id) {
    if (store && id) {
        co_await store->revokeSetupCommand(*id);
    }
    if (store) {
        store->dismissMintedCommand();
    }
}

} // namespace

void AddComputerSheet::confirmLeave() {
    // Only one alert at a time, even if Close and Escape both arrive.
    if (m_asking) {
        return;
    }
    m_asking = true;
    Alert alert;
    alert.message = leaveTitle(m_store.mintedCommand(), UiEnv::current().locale(), UiEnv::current().timeZone());
    alert.style = Alert::Style::warning;
    // The buttons' positions are the choice indices in the callback: 0 is "Keep it" and 1 is
    // "Revoke command".
    alert.buttons = {AlertButton{QStringLiteral("Keep it"), AlertButton::Role::cancel, false},
                     AlertButton{QStringLiteral("Revoke command"), AlertButton::Role::destructive, false}};
    // The sheet deletes itself on close, so the callback checks the QPointer before touching it.
    AlertPresenter::current().present(this, alert, [self = QPointer(this)](int choice) {
        if (!self) {
            return;
        }
        self->m_asking = false;
        SetupStore& store = self->m_store;
        // The id is read before leaving, and the revoke runs in the background. QDialog::reject is
        // called directly, because the overridden reject would ask again.
        if (choice == 1) {
            const std::optional<MintedSetupCommand>& minted = store.mintedCommand();
            launchTask(revokeThenDismiss(QPointer(&store), minted ? std::optional(minted->id) : std::nullopt),
                       "revoke the setup command");
            self->QDialog::reject();
        } else if (choice == 0) {
            store.dismissMintedCommand();
            self->QDialog::reject();
        }
    });
}

} // namespace veltrune
