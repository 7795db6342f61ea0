/*
 * Builds the "Veltrune on this Mac" section: rows for the agent service, the recovery helper and
 * opening at login, plus a slot for login-item errors. Buttons and the menu hand their work to the
 * store, through launchTask for the service and helper actions and directly for the login item.
 * The section redraws only in sync, which runs once at construction and again on every
 * SetupStore::changed, asking the presenter functions for each row's subtitle, pill and controls.
 * Each row's trailing stack holds every control it may ever show, and sync only hides or shows
 * them, so FocusKeeper can move focus between controls as the service stops and starts. Restarting
 * the service asks for confirmation first.
 */
#include "VeltruneSetup/dashboard/ThisMacServiceSection.h"

#include "VeltruneSetup/components/AlertPresenter.h"
#include "VeltruneSetup/components/FocusKeeper.h"
#include "VeltruneSetup/components/VTButton.h"
#include "VeltruneSetup/components/VTErrorSlot.h"
#include "VeltruneSetup/components/VTIconTile.h"
#include "VeltruneSetup/components/VTRow.h"
#include "VeltruneSetup/components/VTSection.h"
#include "VeltruneSetup/components/VTSpinner.h"
#include "VeltruneSetup/components/VTStatusPill.h"
#include "VeltruneSetup/components/VTSwitch.h"
#include "VeltruneSetup/components/ViewTasks.h"
#include "VeltruneSetup/dashboard/DashboardParts.h"
#include "VeltruneSetup/dashboard/ThisMacPresenter.h"

#include "hosted/store/SetupStore.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPointer>
#include <QVBoxLayout>

#include <utility>

namespace veltrune {

namespace {

// Whether the press that ends in the button's next click came from the pointer.
class PointerPressWatch : public QObject {
public:
    // Parented to the button so it is deleted with it; the filter returns false, so the button
    // still receives every event.
    explicit PointerPressWatch(QWidget* button) : QObject(button) { button->installEventFilter(this); }

    bool pressed = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        // A press or double-click marks the next click as the pointer's; leaving the button or a
        // key press clears the mark, so a click made with the keyboard reads as not from the
        // pointer.
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
            pressed = true;
        } else if (event->type() == QEvent::Leave || event->type() == QEvent::KeyPress) {
            pressed = false;
        }
        return false;
    }
};

} // namespace

ThisMacServiceSection::ThisMacServiceSection(SetupStore& store, QWidget* parent)
    : QWidget(parent), m_store(store) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_section = new VTSection(QStringLiteral("Veltrune on this Mac"));
    m_section->setObjectName(QStringLiteral("serviceSection"));
    layout->addWidget(m_section);

    // Service row.
    QHBoxLayout* box = nullptr;
    // controlStack sets `box` to the new stack's layout, and `box` is reused for each row, so each
    // row's controls must be added before the next call.
    QWidget* trailing = controlStack(8, &box);
    m_servicePill = new VTStatusPill(store.serviceStatus(), true);
    m_servicePill->setObjectName(QStringLiteral("serviceStatusPill"));
    m_serviceSpinner = smallSpinner(QStringLiteral("serviceSpinner"));
    m_restartButton = new VTButton(QStringLiteral("Restart"));
    m_restartButton->setObjectName(QStringLiteral("restartServiceButton"));
    // Two "Restart" buttons on the page: each says what it restarts.
    m_restartButton->setSpokenLabel(QStringLiteral("Restart Veltrune service"));
    m_moreButton = new VTButton(QString(), VTButton::Style::plain);
    m_moreButton->setSymbol(QStringLiteral("ellipsis"));
    m_moreButton->setObjectName(QStringLiteral("moreServiceActionsButton"));
    m_moreButton->setSpokenLabel(QStringLiteral("More service actions"));
    m_serviceMenu = new QMenu(this);
    m_serviceMenu->setObjectName(QStringLiteral("serviceMenu"));
    m_serviceMenu->setAccessibleName(QStringLiteral("More service actions"));
    QAction* stop = m_serviceMenu->addAction(QStringLiteral("Stop Veltrune service"));
    stop->setObjectName(QStringLiteral("stopServiceAction"));
    m_startButton = new VTButton(QStringLiteral("Start"), VTButton::Style::borderedProminent);
    m_startButton->setObjectName(QStringLiteral("startServiceButton"));
    m_startButton->setSpokenLabel(QStringLiteral("Start Veltrune service"));
    // All five controls are added, but sync shows only the spinner, or Restart with the menu
    // button, or Start.
    for (QWidget* widget : {static_cast<QWidget*>(m_servicePill), static_cast<QWidget*>(m_serviceSpinner),
                            static_cast<QWidget*>(m_restartButton), static_cast<QWidget*>(m_moreButton),
                            static_cast<QWidget*>(m_startButton)}) {
        box->addWidget(widget, 0, Qt::AlignVCenter);
    }
    m_serviceRow = new VTRow(QStringLiteral("Veltrune service"), QString(), std::nullopt, true,
                             new VTIconTile(QStringLiteral("gearshape.2"), VTRole::neutral), trailing);
    m_serviceRow->setObjectName(QStringLiteral("serviceRow"));
    m_section->addWidget(m_serviceRow);

    // Recovery helper row.
    trailing = controlStack(8, &box);
    m_helperPill = new VTStatusPill(store.recoveryHelperStatus(), true);
    m_helperPill->setObjectName(QStringLiteral("helperStatusPill"));
    m_helperSpinner = smallSpinner(QStringLiteral("helperSpinner"));
    // The title is set again on every sync: "Start" unless the helper is running.
    m_helperButton = new VTButton(QStringLiteral("Restart"));
    m_helperButton->setObjectName(QStringLiteral("helperButton"));
    box->addWidget(m_helperPill, 0, Qt::AlignVCenter);
    box->addWidget(m_helperSpinner, 0, Qt::AlignVCenter);
    box->addWidget(m_helperButton, 0, Qt::AlignVCenter);
    m_helperRow = new VTRow(QStringLiteral("Recovery helper"), QString(), std::nullopt, true,
                            new VTIconTile(QStringLiteral("lifepreserver"), VTRole::neutral), trailing);
    m_helperRow->setObjectName(QStringLiteral("helperRow"));
    m_section->addWidget(m_helperRow);

    // Open at login row.
    trailing = controlStack(8, &box);
    m_openLoginItemsButton = new VTButton(QStringLiteral("Open Login Items"));
    m_openLoginItemsButton->setObjectName(QStringLiteral("openLoginItemsButton"));
    // The switch's checked state comes from the store in sync; a user toggle only emits requested.
    m_loginSwitch = new VTSwitch;
    m_loginSwitch->setObjectName(QStringLiteral("openAtLoginSwitch"));
    m_loginSwitch->setAccessibleName(QStringLiteral("Open Veltrune at login"));
    box->addWidget(m_openLoginItemsButton, 0, Qt::AlignVCenter);
    box->addWidget(m_loginSwitch, 0, Qt::AlignVCenter);
    m_loginRow = new VTRow(QStringLiteral("Open Veltrune at login"), QString(), std::nullopt, false,
                           new VTIconTile(QStringLiteral("power"), VTRole::neutral), trailing);
    m_loginRow->setObjectName(QStringLiteral("loginItemRow"));
    m_section->addWidget(m_loginRow);

    m_loginError = new VTErrorSlot(QMargins(12, 12, 12, 12));
    m_loginError->setObjectName(QStringLiteral("loginItemError"));
    m_section->addWidget(m_loginError);

    connect(m_restartButton, &QAbstractButton::clicked, this, &ThisMacServiceSection::confirmRestart);
    auto* pointer = new PointerPressWatch(m_moreButton);
    connect(m_moreButton, &QAbstractButton::clicked, this, [this, pointer] {
        // exchange reads the mark and clears it, so a later click without a fresh press counts as
        // keyboard or screen reader.
        const bool byPointer = std::exchange(pointer->pressed, false);
        // The menu opens just below the button's bottom-left corner.
        m_serviceMenu->popup(m_moreButton->mapToGlobal(QPoint(0, m_moreButton->height())));
        // Opened with the keyboard (or by a screen reader), the menu starts on its first item, as the
        // desktop's menus do; the arrow keys and Return then act on it.
        if (!byPointer && !m_serviceMenu->actions().isEmpty()) {
            m_serviceMenu->setActiveAction(m_serviceMenu->actions().first());
        }
    });
    // Each action hands the store's task to launchTask, along with a description of what it does.
    connect(stop, &QAction::triggered, this,
            [this] { launchTask(m_store.setServiceRunning(false), "stop the agent service"); });
    connect(m_startButton, &QAbstractButton::clicked, this,
            [this] { launchTask(m_store.setServiceRunning(true), "start the agent service"); });
    connect(m_helperButton, &QAbstractButton::clicked, this,
            [this] { launchTask(m_store.restartRecoveryHelper(), "restart the recovery helper"); });
    connect(m_openLoginItemsButton, &QAbstractButton::clicked, this,
            [this] { m_store.openLoginItemSettings(); });
    // sync runs right after the request, so the switch and subtitle show the store's state at once
    // instead of waiting for a changed signal.
    connect(m_loginSwitch, &VTSwitch::requested, this, [this](bool on) {
        m_store.setOpenAtLogin(on);
        sync();
    });
    // Stopping (from the menu) leads to Start, starting to Restart; while the spinner shows the
    // pressed control keeps the focus. The service's new state is spoken.
    const auto serviceState = [this] { return QStringLiteral("Veltrune service: ") + m_servicePill->status().label(); };
    FocusKeeper::lead(m_moreButton, this, [this] { return serviceControl(m_startButton, m_moreButton); }, serviceState);
    FocusKeeper::lead(m_startButton, this, [this] { return serviceControl(m_restartButton, m_startButton); },
                      serviceState);

    connect(&m_store, &SetupStore::changed, this, &ThisMacServiceSection::sync);
    sync();
}

// Returns the replacement control if it is visible, else the pressed one if it still shows, else
// null; e.g. after Start is pressed and while the spinner shows, Restart and Start are both hidden
// and this gives null, and once the service runs it gives Restart.
QWidget* ThisMacServiceSection::serviceControl(QWidget* replacing, QWidget* pressed) {
    if (replacing->isVisible()) return replacing;
    return pressed->isVisible() ? pressed : nullptr;
}

void ThisMacServiceSection::sync() {
    const std::optional<QString> version = m_store.serviceVersion();
    setRowSubtitle(m_serviceRow, serviceSubtitle(m_store.local(), version));
    setPillStatus(m_servicePill, m_store.serviceStatus());
    // Either a restart or a start/stop in progress shows the spinner.
    const ServiceControls service = serviceControls(m_store.isBusy(StoreActivity::restartService) ||
                                                        m_store.isBusy(StoreActivity::toggleService),
                                                    m_store.local());
    setShown(m_serviceSpinner, service == ServiceControls::spinner);
    setShown(m_restartButton, service == ServiceControls::restartAndMenu);
    setShown(m_moreButton, service == ServiceControls::restartAndMenu);
    setShown(m_startButton, service == ServiceControls::start);

    const HelperSubtitle helper = helperSubtitle(m_store.ops(), m_store.helperJob());
    setRowSubtitle(m_helperRow, helper.text, helper.role);
    setPillStatus(m_helperPill, m_store.recoveryHelperStatus());
    const HelperControl control =
        helperControl(m_store.isBusy(StoreActivity::restartHelper), m_store.helperJob());
    setShown(m_helperSpinner, control == HelperControl::spinner);
    // A helper that isn't installed gets no button; restart and start share the one button,
    // retitled below.
    setShown(m_helperButton, control == HelperControl::restart || control == HelperControl::start);
    const bool restarts = control == HelperControl::restart;
    setButtonTitle(m_helperButton, restarts ? QStringLiteral("Restart") : QStringLiteral("Start"));
    const QString spoken = restarts ? QStringLiteral("Restart recovery helper") : QStringLiteral("Start recovery helper");
    // sync runs on every store change, so the spoken label is set only when it actually differs.
    if (m_helperButton->accessibleName() != spoken) {
        m_helperButton->setSpokenLabel(spoken);
    }

    const LoginItemState login = m_store.loginItemState();
    setRowSubtitle(m_loginRow, loginItemSubtitle(login));
    setShown(m_openLoginItemsButton, login == LoginItemState::requiresApproval);
    // Awaiting approval still reads as on, while the Open Login Items button shows beside it.
    const bool on = login == LoginItemState::enabled || login == LoginItemState::requiresApproval;
    // Set only on a change, so repeated syncs leave the switch untouched.
    if (m_loginSwitch->isChecked() != on) {
        m_loginSwitch->setChecked(on);
    }
    // Unavailable disables the switch, and the subtitle then asks to move the app instead.
    m_loginSwitch->setEnabled(login != LoginItemState::unavailable);
    m_loginError->setError(m_store.error(StoreArea::loginItem), std::nullopt, {}, m_store.env().now());
}

void ThisMacServiceSection::confirmRestart() {
    Alert alert;
    alert.message = QStringLiteral("Restart Veltrune on this Mac?");
    alert.informativeText =
        QStringLiteral("Running work pauses and continues when it's back, usually within a minute.");
    // Restart is choice 0, which the callback below checks for; Cancel is 1.
    alert.buttons = {AlertButton{QStringLiteral("Restart"), AlertButton::Role::normal, true},
                     AlertButton{QStringLiteral("Cancel"), AlertButton::Role::cancel, false}};
    // The QPointer lets the callback do nothing if the section is deleted before the alert is
    // answered.
    AlertPresenter::current().present(this, alert, [self = QPointer(this)](int choice) {
        if (self && choice == 0) {
            launchTask(self->m_store.restartService(), "restart the agent service");
        }
    });
}

} // namespace veltrune
