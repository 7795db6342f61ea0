// Where the keyboard focus goes after an action that hides, disables or replaces the control that
// started it, on the real dashboard: pressed with Space, the action runs (its store state set
// step by step), and the focus ends where the action led, never passing over another control on
// the way (no "Let my phone open any folder on this Mac", no "30 min" as a sheet closes). Also:
// no two buttons of one page or sheet share an accessible name. Run offscreen and again on a
// virtual X display, where windows come to the front as the window system activates them.
#include "tests/VeltruneSetup/dashboard/DashboardPageHarness.h"
#include "tests/support/screens/FakeFolderPicker.h"

#include "VeltruneSetup/components/FocusKeeper.h"
#include "VeltruneSetup/components/VTAccessibility.h"
#include "VeltruneSetup/components/ViewTasks.h"
#include "VeltruneSetup/dashboard/AddComputerSheet.h"
#include "VeltruneSetup/dashboard/AppRouter.h"
#include "VeltruneSetup/dashboard/DashboardSection.h"
#include "VeltruneSetup/dashboard/DashboardView.h"
#include "VeltruneSetup/dashboard/DevicesPage.h"
#include "VeltruneSetup/dashboard/ThisMacHealthSection.h"
#include "VeltruneSetup/dashboard/ThisMacKeepAwakeSection.h"
#include "VeltruneSetup/dashboard/ThisMacPage.h"
#include "VeltruneSetup/panels/VTKeepAwakeSheet.h"
#include "VeltruneSetup/shell/AppCommands.h"
#include "VeltruneSetup/panels/VTStepUpHost.h"

#include "hosted/format/VTTime.h"
#include "hosted/records/StepUpProof.h"

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QRegularExpression>
#include <QTest>

#include <functional>
#include <memory>

using namespace veltrune;
using namespace veltrune::test;
using namespace veltrune::test::dashboard;

namespace {

QString describe(const QWidget* widget) {
    if (!widget) return QStringLiteral("(nothing)");
    return widget->metaObject()->className() + QStringLiteral(" '") +
           (widget->accessibleName().isEmpty() ? widget->objectName() : widget->accessibleName()) +
           QLatin1Char('\'');
}

// The pictures come from the offscreen run; the run on a real display (where the window system
// activates the windows) checks the same focus without writing them again.
bool takesPictures() {
    return QGuiApplication::platformName() == QLatin1String("offscreen");
}

// The dashboard on a signed-in store with a healthy Mac, on one section, its window active.
struct Dashboard {
    GatedHarness g;
    AppRouter router;
    DashboardView* view = nullptr;

    explicit Dashboard(DashboardSection section, const std::function<void(TestStore&)>& arrange = {},
                       const std::function<void(GatedTransport::Shared&)>& service = {}) {
        healthyMac(g.store());
        g.store().setDevices(twelveDevices());
        if (arrange) arrange(g.store());
        if (service) service(*g.hosted);
        router.setSection(section);
        view = new DashboardView(g.store(), router);
        g.h.show(view, QSize(980, 900));
        activate(window());
    }
    static void activate(QWidget* window) {
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
    }
    QWidget* window() const { return g.h.window(); }
    QWidget* page() const { return view->currentPage(); }
    TestStore& store() { return g.store(); }
    void settle() { g.h.settle(); }
};

// A screen's root as the app's are: Qt moving the focus off a control asks the focus rule first.
class KeepingRoot : public QWidget {
protected:
    bool focusNextPrevChild(bool next) override {
        if (FocusKeeper::keep()) return true;
        return QWidget::focusNextPrevChild(next);
    }
};

// Every widget that took the focus while an action ran.
struct FocusTrail {
    QList<QPointer<QWidget>> seen;
    QMetaObject::Connection connection;
    FocusTrail() {
        connection = QObject::connect(qApp, &QApplication::focusChanged, [this](QWidget*, QWidget* now) {
            if (now) seen << now;
        });
    }
    ~FocusTrail() { QObject::disconnect(connection); }
    QString describeAll() const {
        QStringList out;
        for (const auto& w : seen) out << describe(w);
        return out.join(QStringLiteral(" → "));
    }
};

// A person pressing `control` from the keyboard: Tab brought the focus there, Space presses it.
void pressWithSpace(QWidget* control) {
    QVERIFY(control);
    QVERIFY2(isShown(control) && control->isEnabled(), qPrintable(describe(control)));
    control->setFocus(Qt::TabFocusReason);
    QCOMPARE(QApplication::focusWidget(), control);
    QTest::keyClick(control, Qt::Key_Space);
}

// Voice control, switch access or a screen reader's own Press on `control`, while the keyboard
// focus is elsewhere: its accessibility action.
void pressThroughItsAction(QWidget* control) {
    QVERIFY(control);
    QVERIFY2(isShown(control) && control->isEnabled(), qPrintable(describe(control)));
    QVERIFY(QApplication::focusWidget() != control);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
    QVERIFY(accessible && accessible->actionInterface());
    QVERIFY2(accessible->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()),
             qPrintable(describe(control)));
    accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
}

QWidget* shownButton(QWidget* root, const QString& name) {
    QAbstractButton* found = button(root, name);
    return found && isShown(found) ? found : nullptr;
}

LocalAgentStatus withFolders(const QStringList& labels) {
    LocalAgentStatus local = sharedLocal(StoreFixture::defaultUser());
    for (const QString& label : labels) {
        local.scopes.push_back(LocalAgentStatus::Scope{QStringLiteral("s-") + label, label});
    }
    return local;
}

const QStringList threeFolders{QStringLiteral("veltrune-app"), QStringLiteral("dotfiles"),
                               QStringLiteral("research-notes")};

// Codex on this Mac, signed out, signing in from here; with `code`, its sign-in under way.
void codexSignedOut(TestStore& store, const std::optional<QString>& code = std::nullopt) {
    ProviderInstallation codex;
    codex.id = QStringLiteral("p-1");
    codex.machineId = QStringLiteral("mac-1");
    codex.providerId = QStringLiteral("codex");
    codex.displayLabel = QStringLiteral("Codex");
    codex.health = QStringLiteral("ready");
    codex.observedAt = at(10);
    store.setProviders({codex});
    ProviderAuthView view;
    view.machineId = codex.machineId;
    view.providerInstallationId = codex.id;
    view.providerId = codex.providerId;
    view.displayLabel = codex.displayLabel;
    view.revision = QStringLiteral("rev-1");
    view.state.status = QStringLiteral("expired");
    view.state.observedAt = codex.observedAt;
    view.reauthSupported = true;
    if (code) {
        ProviderAuthChallenge challenge;
        challenge.kind = QStringLiteral("device_code");
        challenge.userCode = code;
        challenge.verificationUri = QStringLiteral("https://accounts.example.com/device");
        challenge.expiresAt = VTTime::iso(referenceNow().addSecs(600));
        view.challenge = challenge;
    }
    MachineOpsView ops = fullOps();
    ops.providers = {view};
    store.setOps(ops);
}

PairingState codeShown() {
    PairingState pairing;
    pairing.visible = true;
    pairing.link = QStringLiteral("https://veltrune.com/pair#code-1");
    pairing.expiresAt = referenceNow().addSecs(5 * 60);
    return pairing;
}

// One case: the screen, the control pressed, the action's steps after the press (each followed
// by settling) and where the focus must end; no other control may have the focus on the way.
struct Scene {
    std::unique_ptr<Dashboard> d;
    QPointer<QWidget> pressed;
    // The focus, checked after each step but the last: where it stays while the action runs.
    std::function<QWidget*()> meanwhile;
    QList<std::function<void()>> steps;
    std::function<QWidget*()> destination;
    // The start of what is spoken once the focus is there (what appeared); nothing: not checked.
    QString spoken;
    std::shared_ptr<void> keep;
};
using SceneMaker = std::function<void(Scene&)>;

// A row of the scene table, twice: pressed with Space, and pressed through its accessibility
// action with the focus elsewhere, which must lead the same way.
struct SceneRow {
    QString name;
    // A template, so that it is made where the table is, once SceneMaker is a known metatype.
    template <typename Maker>
    void operator<<(const Maker& make) const {
        QTest::addRow("%s", qPrintable(name)) << make << false;
        QTest::addRow("%s, pressed through its action", qPrintable(name)) << make << true;
    }
};
template <typename... Args>
SceneRow scene(const char* name, Args... args) {
    if constexpr (sizeof...(Args) == 0) {
        return SceneRow{QString::fromUtf8(name)};
    } else {
        return SceneRow{QString::asprintf(name, args...)};
    }
}

// The device list reloaded after a sign-out, without the session at `index` (the list set as
// the reload would bring it, its held request then let through and answered without a list).
void reloadedWithout(Scene& s, int index, Latch& reload) {
    DeviceSessionList list = twelveDevices();
    list.sessions.erase(list.sessions.begin() + index);
    s.d->store().setDevices(list);
    s.d->g.hosted->once[devicesPath] = {{503, QByteArrayLiteral("{}")}};
    reload.open();
}

} // namespace

Q_DECLARE_METATYPE(SceneMaker)

class FocusAfterActionsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theFocusGoesWhereTheActionLed_data() {
        QTest::addColumn<SceneMaker>("make");
        QTest::addColumn<bool>("throughAction");

        scene("folders: add folder → the new row") << SceneMaker([](Scene& s) {
            s.d = std::make_unique<Dashboard>(DashboardSection::folders,
                                              [](TestStore& store) { store.setLocal(withFolders(threeFolders)); });
            auto picker = std::make_shared<FakeFolderPicker>();
            s.keep = picker;
            s.pressed = byObjectName(s.d->page(), QStringLiteral("addFolderButton"));
            Latch approve;
            s.d->g.h.fixture.agent->holdUntil(QStringLiteral("approve"), approve);
            s.d->g.h.fixture.agent->answer(QStringLiteral("approve"),
                                            withFolders(threeFolders + QStringList{QStringLiteral("notes")}));
            s.meanwhile = [p = s.pressed] { return p.data(); };
            s.steps << [picker] { picker->pending({QStringLiteral("/home/ada/notes")}); }
                    << [approve]() mutable { approve.open(); };
            s.destination = [&s] { return shownButton(s.d->page(), QStringLiteral("Remove notes")); };
        });

        // The first folder, through the picker's own window: the folder is chosen as that window
        // closes, before this one is back at the front, and the add button, busy, goes grey
        // meanwhile; the focus still goes to the new row, not to the "any folder" switch.
        scene("folders: first folder through the picker's window → the new row") << SceneMaker([](Scene& s) {
            s.d = std::make_unique<Dashboard>(DashboardSection::folders,
                                              [](TestStore& store) { store.setLocal(withFolders({})); });
            auto picker = std::make_shared<FakeFolderPicker>();
            auto window = std::make_shared<QDialog>();
            window->setWindowTitle(QStringLiteral("Choose folders"));
            s.keep = std::make_shared<std::pair<decltype(picker), decltype(window)>>(picker, window);
            s.pressed = byObjectName(s.d->page(), QStringLiteral("addFolderButton"));
            Latch approve;
            s.d->g.h.fixture.agent->holdUntil(QStringLiteral("approve"), approve);
            s.d->g.h.fixture.agent->answer(QStringLiteral("approve"), withFolders({QStringLiteral("notes")}));
            s.steps << [window] {
                window->show();
                Dashboard::activate(window.get());
            } << [picker, window] {
                window->hide();
                picker->pending({QStringLiteral("/home/ada/notes")});
            } << [&s] { Dashboard::activate(s.d->window()); }
                    << [approve]() mutable { approve.open(); };
            s.destination = [&s] { return shownButton(s.d->page(), QStringLiteral("Remove notes")); };
        });

        // The picker cancelled: a folder added elsewhere later is no row this add led to.
        scene("folders: add folder cancelled, a folder added elsewhere → stays") << SceneMaker([](Scene& s) {
            s.d = std::make_unique<Dashboard>(DashboardSection::folders,
                                              [](TestStore& store) { store.setLocal(withFolders(threeFolders)); });
            auto picker = std::make_shared<FakeFolderPicker>();
            s.keep = picker;
            s.pressed = byObjectName(s.d->page(), QStringLiteral("addFolderButton"));
            s.meanwhile = [p = s.pressed] { return p.data(); };
            s.steps << [picker] { picker->pending = {}; }
                    << [&s] { s.d->store().setLocal(withFolders(threeFolders + QStringList{QStringLiteral("notes")})); };
            s.destination = [p = s.pressed] { return p.data(); };
        });

        scene("folders: remove → the row after") << SceneMaker([](Scene& s) {
            s.d = std::make_unique<Dashboard>(DashboardSection::folders,
                                              [](TestStore& store) { store.setLocal(withFolders(threeFolders)); });
            s.pressed = shownButton(s.d->page(), QStringLiteral("Remove dotfiles"));
            Latch revoke;
            s.d->g.h.fixture.agent->holdUntil(QStringLiteral("revoke"), revoke);
            s.d->g.h.fixture.agent->answer(QStringLiteral("revoke"),
                                            withFolders({QStringLiteral("veltrune-app"), QStringLiteral("research-notes")}));
            s.meanwhile = [p = s.pressed] { return p.data(); };
            s.steps << [] {} << [revoke]() mutable { revoke.open(); };
            s.destination = [&s] { return shownButton(s.d->page(), QStringLiteral("Remove research-notes")); };
        });

        scene("folders: remove the last row → the row before") << SceneMaker([](Scene& s) {
            s.d = std::make_unique<Dashboard>(DashboardSection::folders,
                                              [](TestStore& store) { store.setLocal(withFolders(threeFolders)); });
            s.pressed = shownButton(s.d->page(), QStringLiteral("Remove research-notes"));
            s.d->g.h.fixture.agent->answer(QStringLiteral("revoke"),
                                            withFolders({QStringLiteral("veltrune-app"), QStringLiteral("dotfiles")}));
            s.destination = [&s] { return shownButton(s.d->page(), QStringLiteral("Remove dotfiles")); };
        });

        scene("folders: remove the only row → add folder") << SceneMaker([](Scene& s) {
            s.d = std::make_unique<Dashboard>(DashboardSection::folders, [](TestStore& store) {
                store.setLocal(withFolders({QStringLiteral("veltrune-app")}));
            });
            s.pressed = shownButton(s.d->page(), QStringLiteral("Remove veltrune-app"));
            s.d->g.h.fixture.agent->answer(QStringLiteral("revoke"), withFolders({}));
            s.destination = [&s]() -> QWidget* {
                for (QWidget* add : allByAccessibleName(s.d->page(), QStringLiteral("Add folder…"))) {
                    if (isShown(add)) return add;
                }
                return nullptr;
            };
        });

        // The card comes at once, its code a moment later: the focus waits for the code and goes
        // to it (a key pressed meanwhile presses nothing on the card).
        scene("devices: pair another phone → the code card") << SceneMaker([](Scene& s) {
            s.d = std::make_unique<Dashboard>(DashboardSection::devices, [](TestStore& store) {
                PairingState pairing;
                pairing.connectedDevice = QStringLiteral("iPhone");
                store.setPairing(pairing);
            });
            s.keep = std::make_shared<Latch>(s.d->g.gate(QStringLiteral("/v1/account/phone-pairings")));
            s.pressed = shownButton(s.d->page(), QStringLiteral("Pair another phone"));
            s.steps << [&s] { s.d->store().setPairing(codeShown()); };
            s.destination = [&s] { return byObjectName(s.d->page(), QStringLiteral("pairingQRCode")); };
        });

        // A device signed out: its row goes, the next row's "Sign out" has the focus. With the
        // service slow, the row's "Sign out" would be back for a moment once the sign-out is
        // done, until the list reloaded after it drops the row: the focus waits for that and
        // goes to the next row (not onto the button about to go).
        for (const bool slow : {false, true}) {
            scene("devices: sign out a device%s → the next row", slow ? ", the service slow" : "")
                << SceneMaker([slow](Scene& s) {
                       s.d = std::make_unique<Dashboard>(DashboardSection::devices);
                       Latch reload = s.d->g.gate(devicesPath);
                       s.d->store().setDevices(twelveDevices());
                       s.d->settle();
                       Latch revoke;
                       if (slow) revoke = s.d->g.gate(QStringLiteral("/v1/account/sessions/s3"));
                       s.d->g.hosted->answers.insert(QStringLiteral("/v1/account/sessions/s3"), QByteArrayLiteral("{}"));
                       s.pressed = shownButton(s.d->page(), QStringLiteral("Sign out Pixel 8"));
                       s.meanwhile = [p = s.pressed] { return p.data(); };
                       s.steps << [&s] { QVERIFY(s.d->g.h.alerts().choose(QStringLiteral("Sign out"))); };
                       if (slow) s.steps << [revoke]() mutable { revoke.open(); };
                       s.steps << [&s, reload]() mutable { reloadedWithout(s, 2, reload); };
                       s.destination = [&s] { return shownButton(s.d->page(), QStringLiteral("Sign out Firefox on Linux")); };
                   });
        }

        // Every other device signed out: no row is left with a control, nor the button; the focus
        // goes to the next control on the page.
        scene("devices: sign out all → the control below the devices") << SceneMaker([](Scene& s) {
            s.d = std::make_unique<Dashboard>(DashboardSection::devices);
            s.keep = std::make_shared<Latch>(s.d->g.gate(devicesPath));
            s.d->store().setDevices(twelveDevices());
            s.d->settle();
            s.d->g.hosted->answers.insert(QStringLiteral("/v1/account/sessions/revoke-others"), QByteArrayLiteral("{}"));
            s.pressed = shownButton(s.d->page(), QStringLiteral("Sign out all other devices"));
            s.steps << [&s] { QVERIFY(s.d->g.h.alerts().choose(QStringLiteral("Sign out all"))); } << [&s] {
                DeviceSessionList list = twelveDevices();
                list.sessions = {list.sessions[0], list.sessions[6]};
                s.d->store().setDevices(list);
            };
            s.destination = [&s] {
                return FocusKeeper::firstControlIn(byObjectName(s.d->page(), QStringLiteral("telegramSlot")));
            };
        });

        // A setup command revoked: its row says so and has no control left; the focus goes to the
        // next pending command's "Revoke", and the row's new state is spoken.
        scene("devices: revoke a setup command → the next one") << SceneMaker([](Scene& s) {
            s.d = std::make_unique<Dashboard>(DashboardSection::devices);
            s.keep = std::make_shared<Latch>(s.d->g.gate(tokensPath));
            std::vector<SetupCommandSummary> commands = threeSetupCommands();
            commands.push_back(setupCommand("t4", "raspberry", "pending", 1, 14));
            s.d->store().setSetupCommands(commands);
            s.d->settle();
            s.d->g.hosted->answers.insert(tokensPath + QStringLiteral("/t1"), QByteArrayLiteral("{}"));
            s.pressed = shownButton(s.d->page(), QStringLiteral("Revoke build-server"));
            s.steps << [] {} << [&s, commands]() mutable {
                commands[0].state = QStringLiteral("revoked");
                s.d->store().setSetupCommands(commands);
            };
            s.destination = [&s] { return shownButton(s.d->page(), QStringLiteral("Revoke raspberry")); };
            s.spoken = QStringLiteral("build-server: ");
        });

        // Clients → "Check again" (nothing listens on the web client's port): the check replaces the
        // button; the focus is on the one that comes back, and what the check found is spoken.
        scene("devices: clients, check again → check again") << SceneMaker([](Scene& s) {
            s.d = std::make_unique<Dashboard>(DashboardSection::devices);
            QTRY_VERIFY(shownButton(s.d->page(), QStringLiteral("Check again")));
            s.pressed = shownButton(s.d->page(), QStringLiteral("Check again"));
            s.steps << [&s] { QTRY_VERIFY(s.pressed.isNull() && shownButton(s.d->page(), QStringLiteral("Check again"))); };
            s.destination = [&s] { return shownButton(s.d->page(), QStringLiteral("Check again")); };
            s.spoken = QStringLiteral("Not running.");
        });

        // Telegram disconnected (confirmed): the connected row goes, "Connect Telegram" comes and
        // has the focus, and what the section says now is spoken.
        scene("devices: disconnect Telegram → connect Telegram") << SceneMaker([](Scene& s) {
            s.d = std::make_unique<Dashboard>(DashboardSection::devices, nullptr, [](GatedTransport::Shared& hosted) {
                const QString telegram = QStringLiteral("/v1/account/telegram");
                hosted.once[telegram] = {{200, QByteArrayLiteral(
                                                   R"({"configured":true,"botUsername":"veltrune_bot","connection":{"id":"c1",)"
                                                   R"("connectedAt":"2025-02-01T09:00:00Z","identity":{"id":"88112233","name":"Ada Byron"}}})")}};
                hosted.answers[telegram] =
                    QByteArrayLiteral(R"({"configured":true,"botUsername":"veltrune_bot","connection":null})");
            });
            s.pressed = shownButton(s.d->page(), QStringLiteral("Disconnect…"));
            // The app's own alert: a window of its own, which takes the focus and gives it back.
            AlertPresenter::install(nullptr);
            s.steps << [&s] {
                auto* box = s.d->window()->findChild<QMessageBox*>();
                QVERIFY(box);
                QTRY_VERIFY(QApplication::activeWindow() == box);
                QWidget* disconnect = byAccessibleName(box, QStringLiteral("Disconnect"));
                disconnect->setFocus(Qt::TabFocusReason);
                QTest::keyClick(disconnect, Qt::Key_Space);
            } << [&s] { Dashboard::activate(s.d->window()); };
            s.destination = [&s] { return shownButton(s.d->page(), QStringLiteral("Connect Telegram")); };
            s.spoken = QStringLiteral("Telegram");
        });

        // The phone scans the code while the keyboard is on "Copy pairing link": the card turns
        // "connected" and the focus goes to what it offers next.
        scene("devices: the phone pairs after copy pairing link → pair another phone") << SceneMaker([](Scene& s) {
            s.d = std::make_unique<Dashboard>(DashboardSection::devices,
                                              [](TestStore& store) { store.setPairing(codeShown()); });
            s.pressed = shownButton(s.d->page(), QStringLiteral("Copy pairing link"));
            s.meanwhile = [p = s.pressed] { return p.data(); };
            s.steps << [] {} << [&s] {
                PairingState paired;
                paired.connectedDevice = QStringLiteral("iPhone");
                s.d->store().setPairing(paired);
            };
            s.destination = [&s] { return shownButton(s.d->page(), QStringLiteral("Pair another phone")); };
        });

        // Telegram connected from here: the pending card's steps come in place of the button; the
        // focus goes to their first control and what the section says now is spoken.
        scene("devices: connect Telegram → open Telegram") << SceneMaker([](Scene& s) {
            s.d = std::make_unique<Dashboard>(DashboardSection::devices, nullptr, [](GatedTransport::Shared& hosted) {
                hosted.answers[QStringLiteral("/v1/account/telegram")] =
                    QByteArrayLiteral(R"({"configured":true,"botUsername":"veltrune_bot","connection":null})");
                hosted.answers[QStringLiteral("/v1/account/telegram/pairings")] = QByteArrayLiteral(
                    R"({"id":"p1","state":"pending","expiresAt":"2025-03-04T05:16:07Z","verification":"481 302",)"
                    "\"url\":\"https:\\/\\/t.me\\/veltrune_bot?start=p_1\"}");
            });
            s.pressed = shownButton(s.d->page(), QStringLiteral("Connect Telegram"));
            s.destination = [&s] { return shownButton(s.d->page(), QStringLiteral("Open Telegram")); };
            s.spoken = QStringLiteral("1. Open the bot and press Start");
        });

        scene("devices: hide the code → the card back") << SceneMaker([](Scene& s) {
            s.d = std::make_unique<Dashboard>(DashboardSection::devices,
                                              [](TestStore& store) { store.setPairing(codeShown()); });
            s.pressed = shownButton(s.d->page(), QStringLiteral("Hide"));
            s.destination = [&s] { return shownButton(s.d->page(), QStringLiteral("Show pairing code")); };
        });

        scene("this Mac: stop keeping awake → keep awake…") << SceneMaker([](Scene& s) {
            s.d = std::make_unique<Dashboard>(DashboardSection::thisMac,
                                              [](TestStore& store) { healthyMac(store, true); });
            auto* section = static_cast<ThisMacPage*>(s.d->page())->keepAwakeSection();
            s.pressed = byObjectName(section, QStringLiteral("stopKeepAwakeButton"));
            s.steps << [&s] { s.d->store().setActivities({StoreActivity::keepAwake}); }
                    << [&s] {
                           s.d->store().setActivities({});
                           s.d->store().setOps(fullOps(false));
                       };
            s.destination = [section] { return byObjectName(section, QStringLiteral("keepAwakeButton")); };
        });

        // Stop from the service's menu: the spinner, then Start in the row.
        scene("this Mac: stop the service → start") << SceneMaker([](Scene& s) {
            s.d = std::make_unique<Dashboard>(DashboardSection::thisMac);
            Latch stop;
            s.d->g.h.fixture.agent->holdUntil(QStringLiteral("stop"), stop);
            LocalAgentStatus stopped = sharedLocal(StoreFixture::defaultUser());
            stopped.loaded = false;
            s.d->g.h.fixture.agent->answer(QStringLiteral("stop"), stopped);
            s.pressed = shownButton(s.d->page(), QStringLiteral("More service actions"));
            s.steps << [&s] {
                auto* menu = s.d->page()->findChild<QMenu*>(QStringLiteral("serviceMenu"));
                QVERIFY(menu && menu->isVisible());
                QTest::keyClick(menu, Qt::Key_Return);
            } << [stop]() mutable { stop.open(); };
            s.destination = [&s] { return shownButton(s.d->page(), QStringLiteral("Start Veltrune service")); };
            s.spoken = QStringLiteral("Veltrune service: ");
        });

        scene("this Mac: start the service → restart") << SceneMaker([](Scene& s) {
            LocalAgentStatus stopped = sharedLocal(StoreFixture::defaultUser());
            stopped.loaded = false;
            s.d = std::make_unique<Dashboard>(DashboardSection::thisMac,
                                              [stopped](TestStore& store) { store.setLocal(stopped); });
            Latch start;
            s.d->g.h.fixture.agent->holdUntil(QStringLiteral("start"), start);
            s.d->g.h.fixture.agent->answer(QStringLiteral("start"), sharedLocal(StoreFixture::defaultUser()));
            s.pressed = shownButton(s.d->page(), QStringLiteral("Start Veltrune service"));
            s.steps << [] {} << [start]() mutable { start.open(); };
            s.destination = [&s] { return shownButton(s.d->page(), QStringLiteral("Restart Veltrune service")); };
            s.spoken = QStringLiteral("Veltrune service: ");
        });

        // An update on offer: "Download update" replaces "Check for updates" and has the focus.
        scene("this Mac: check for updates, one on offer → download update") << SceneMaker([](Scene& s) {
            s.d = std::make_unique<Dashboard>(DashboardSection::thisMac);
            Latch check;
            s.d->g.h.fixture.releases->holdUntil(check);
            s.d->g.h.fixture.releases->answer(ReleaseInfo{QStringLiteral("9.0.0"),
                                                          QUrl(QStringLiteral("https://veltrune.com/releases/9.0.0")),
                                                          QUrl(QStringLiteral("https://veltrune.com/Veltrune-9.0.0.dmg"))});
            s.pressed = shownButton(s.d->page(), QStringLiteral("Check for updates"));
            s.steps << [] {} << [check]() mutable { check.open(); };
            s.destination = [&s] { return byObjectName(s.d->page(), QStringLiteral("installUpdateButton")); };
            s.spoken = QStringLiteral("9.0.0");
        });

        // Confirmed: the page gives way to the "not shared" card, whose "Share this Mac" has the focus.
        scene("this Mac: stop sharing → share this Mac") << SceneMaker([](Scene& s) {
            s.d = std::make_unique<Dashboard>(DashboardSection::thisMac);
            Latch remove = s.d->g.gate(QStringLiteral("/v1/machines/mac-1"));
            s.keep = std::make_shared<Latch>(remove);
            s.d->g.hosted->answers.insert(QStringLiteral("/v1/machines/mac-1"), QByteArrayLiteral("{}"));
            LocalAgentStatus unshared = sharedLocal(StoreFixture::defaultUser());
            unshared.enrolled = false;
            s.d->g.h.fixture.agent->answer(QStringLiteral("unenroll"), unshared);
            s.pressed = byObjectName(s.d->page(), QStringLiteral("stopSharingButton"));
            s.meanwhile = [p = s.pressed] { return p.data(); };
            s.steps << [&s] { QVERIFY(s.d->g.h.alerts().choose(QStringLiteral("Stop sharing"))); }
                    << [remove]() mutable { remove.open(); };
            s.destination = [&s] { return byObjectName(s.d->page(), QStringLiteral("shareThisMacButton")); };
            s.spoken = QStringLiteral("This Mac isn't shared");
        });

        // Shared again: the card goes, the page's sections come back; the focus is on the first.
        scene("this Mac: share this Mac → the page back") << SceneMaker([](Scene& s) {
            LocalAgentStatus unshared = sharedLocal(StoreFixture::defaultUser());
            unshared.enrolled = false;
            s.d = std::make_unique<Dashboard>(DashboardSection::thisMac,
                                              [unshared](TestStore& store) { store.setLocal(unshared); });
            Latch status;
            s.keep = std::make_shared<Latch>(status);
            s.d->g.h.fixture.agent->holdUntil(QStringLiteral("status"), status);
            s.pressed = byObjectName(s.d->page(), QStringLiteral("shareThisMacButton"));
            s.meanwhile = [p = s.pressed] { return p.data(); };
            s.steps << [] {} << [&s] {
                s.d->store().setActivities({});
                s.d->store().setLocal(sharedLocal(StoreFixture::defaultUser()));
            };
            s.destination = [&s] { return shownButton(s.d->page(), QStringLiteral("Restart Veltrune service")); };
            s.spoken = QStringLiteral("This Mac: ");
        });

        // Signing in: the row works, then the card with the code comes; the focus is on the code
        // and the card's request is spoken.
        scene("providers: sign in → the code") << SceneMaker([](Scene& s) {
            s.d = std::make_unique<Dashboard>(DashboardSection::providers, [](TestStore& store) { codexSignedOut(store); });
            s.keep = std::make_shared<Latch>(s.d->g.gate(QStringLiteral("/v1/provider-installations/p-1/reauth")));
            s.pressed = shownButton(s.d->page(), QStringLiteral("Sign in to Codex"));
            s.steps << [] {} << [&s] {
                s.d->store().setActivities({});
                codexSignedOut(s.d->store(), QStringLiteral("WX-7Q"));
            };
            s.destination = [&s] { return byObjectName(s.d->page(), QStringLiteral("copyCodeButton")); };
            s.spoken = QStringLiteral("Enter this code on Codex's page: Code W X - 7 Q");
        });

        scene("providers: cancel sign-in → sign in") << SceneMaker([](Scene& s) {
            s.d = std::make_unique<Dashboard>(DashboardSection::providers, [](TestStore& store) {
                codexSignedOut(store, QStringLiteral("WX-7Q"));
            });
            s.keep = std::make_shared<Latch>(s.d->g.gate(QStringLiteral("/v1/provider-installations/p-1/reauth")));
            s.pressed = shownButton(s.d->page(), QStringLiteral("Cancel sign-in to Codex"));
            s.steps << [] {} << [&s] {
                s.d->store().setActivities({});
                codexSignedOut(s.d->store());
            };
            s.destination = [&s] { return shownButton(s.d->page(), QStringLiteral("Sign in to Codex")); };
            s.spoken = QStringLiteral("Codex: ");
        });

        // Restart (confirmed): the spinner stands in for Restart and the menu while the service
        // restarts; the focus stays on Restart meanwhile and is there once it is back.
        scene("this Mac: restart the service → restart") << SceneMaker([](Scene& s) {
            s.d = std::make_unique<Dashboard>(DashboardSection::thisMac);
            Latch start;
            s.d->g.h.fixture.agent->holdUntil(QStringLiteral("start"), start);
            s.d->g.h.fixture.agent->answer(QStringLiteral("start"), sharedLocal(StoreFixture::defaultUser()));
            s.pressed = shownButton(s.d->page(), QStringLiteral("Restart Veltrune service"));
            s.meanwhile = [p = s.pressed] { return p.data(); };
            s.steps << [&s] { QVERIFY(s.d->g.h.alerts().choose(QStringLiteral("Restart"))); }
                    << [start]() mutable { start.open(); };
            s.destination = [p = s.pressed] { return p.data(); };
        });

        scene("this Mac: restart the recovery helper → restart") << SceneMaker([](Scene& s) {
            s.d = std::make_unique<Dashboard>(DashboardSection::thisMac);
            s.pressed = shownButton(s.d->page(), QStringLiteral("Restart recovery helper"));
            s.meanwhile = [p = s.pressed] { return p.data(); };
            s.steps << [&s] { s.d->store().setActivities({StoreActivity::restartHelper}); }
                    << [&s] { s.d->store().setActivities({}); };
            s.destination = [p = s.pressed] { return p.data(); };
        });

        // The connection repaired: the card goes, the focus is on the page's first control and
        // what the Mac is now is spoken.
        scene("this Mac: repair → the page") << SceneMaker([](Scene& s) {
            LocalAgentStatus broken = sharedLocal(StoreFixture::defaultUser());
            broken.connectivity = QStringLiteral("credential_unavailable");
            s.d = std::make_unique<Dashboard>(DashboardSection::thisMac,
                                              [broken](TestStore& store) { store.setLocal(broken); });
            // The agent's answer stays on its way; the steps set what it brings.
            Latch reown;
            s.keep = std::make_shared<Latch>(reown);
            s.d->g.h.fixture.agent->holdUntil(QStringLiteral("reown"), reown);
            s.pressed = shownButton(s.d->page(), QStringLiteral("Repair"));
            s.meanwhile = [p = s.pressed] { return p.data(); };
            s.steps << [&s] { s.d->store().setActivities({StoreActivity::repair}); } << [&s] {
                // As the action ends: what it brought, then the busy mark cleared.
                s.d->store().setLocal(sharedLocal(StoreFixture::defaultUser()));
                s.d->store().setActivities({});
            };
            s.destination = [&s] { return shownButton(s.d->page(), QStringLiteral("Restart Veltrune service")); };
            s.spoken = QStringLiteral("This Mac: ");
        });

        scene("this Mac: share this Mac again → the page") << SceneMaker([](Scene& s) {
            LocalAgentStatus rejected = sharedLocal(StoreFixture::defaultUser());
            rejected.connectivity = QStringLiteral("credential_rejected");
            s.d = std::make_unique<Dashboard>(DashboardSection::thisMac,
                                              [rejected](TestStore& store) { store.setLocal(rejected); });
            Latch status;
            s.keep = std::make_shared<Latch>(status);
            s.d->g.h.fixture.agent->holdUntil(QStringLiteral("status"), status);
            s.pressed = shownButton(s.d->page(), QStringLiteral("Share this Mac again"));
            s.meanwhile = [p = s.pressed] { return p.data(); };
            s.steps << [&s] { s.d->store().setActivities({StoreActivity::enroll}); } << [&s] {
                // As the action ends: what it brought, then the busy mark cleared.
                s.d->store().setLocal(sharedLocal(StoreFixture::defaultUser()));
                s.d->store().setActivities({});
            };
            s.destination = [&s] { return shownButton(s.d->page(), QStringLiteral("Restart Veltrune service")); };
            s.spoken = QStringLiteral("This Mac: ");
        });

        scene("providers: re-check → re-check") << SceneMaker([](Scene& s) {
            s.d = std::make_unique<Dashboard>(DashboardSection::providers, [](TestStore& store) { codexSignedOut(store); });
            s.pressed = shownButton(s.d->page(), QStringLiteral("Re-check"));
            s.meanwhile = [p = s.pressed] { return p.data(); };
            s.steps << [&s] { s.d->store().setActivities({StoreActivity::refreshProviders}); }
                    << [&s] { s.d->store().setActivities({}); };
            s.destination = [p = s.pressed] { return p.data(); };
        });

        // No providers yet, "Check again" in the empty card: one is found, the card goes and the
        // focus is on the new row's control, its state spoken.
        scene("providers: none, check again → the row found") << SceneMaker([](Scene& s) {
            s.d = std::make_unique<Dashboard>(DashboardSection::providers,
                                              [](TestStore& store) { store.setProviders({}); });
            QTRY_VERIFY(shownButton(s.d->page(), QStringLiteral("Check again")));
            s.keep = std::make_shared<Latch>(s.d->g.gate(QStringLiteral("/v1/provider-installations")));
            s.pressed = shownButton(s.d->page(), QStringLiteral("Check again"));
            s.steps << [&s] { s.d->store().setActivities({StoreActivity::refreshProviders}); } << [&s] {
                codexSignedOut(s.d->store());
                s.d->store().setActivities({});
            } << [&s] {
                // Offscreen, the window leaves the front as the card with the focus goes (on X11
                // it stays there); it comes back as a window system brings it.
                if (!QApplication::activeWindow()) Dashboard::activate(s.d->window());
            };
            s.destination = [&s] { return shownButton(s.d->page(), QStringLiteral("Sign in to Codex")); };
            s.spoken = QStringLiteral("Codex: ");
        });

        scene("account: add a passkey → add a passkey") << SceneMaker([](Scene& s) {
            s.d = std::make_unique<Dashboard>(DashboardSection::account,
                                              [](TestStore& store) { store.setSecurity(fullSecurity()); });
            s.pressed = shownButton(s.d->page(), QStringLiteral("Add a passkey"));
            s.meanwhile = [p = s.pressed] { return p.data(); };
            s.steps << [&s] { s.d->store().setActivities({StoreActivity::passkeyAdd}); }
                    << [&s] { s.d->store().setActivities({}); };
            s.destination = [p = s.pressed] { return p.data(); };
        });

        scene("this Mac: refresh health → refresh health again") << SceneMaker([](Scene& s) {
            s.d = std::make_unique<Dashboard>(DashboardSection::thisMac);
            s.pressed = shownButton(s.d->page(), QStringLiteral("Refresh health"));
            s.steps << [&s] { s.d->store().setActivities({StoreActivity::telemetry}); }
                    << [&s] { s.d->store().setActivities({}); };
            s.destination = [p = s.pressed] { return p.data(); };
        });
    }

    void theFocusGoesWhereTheActionLed() {
        QFETCH(SceneMaker, make);
        QFETCH(bool, throughAction);
        Scene s;
        make(s);
        QVERIFY(!QTest::currentTestFailed());
        QVERIFY(s.pressed);
        if (throughAction) {
            // The keyboard on the sections, away from the control.
            auto* sections = s.d->window()->findChild<QListWidget*>(QStringLiteral("sectionList"));
            QVERIFY(sections);
            sections->setFocus(Qt::TabFocusReason);
            s.d->settle();
        }
        FocusTrail trail;
        const qsizetype announced = s.d->g.h.ui().announcements().size();
        if (throughAction) {
            pressThroughItsAction(s.pressed);
        } else {
            pressWithSpace(s.pressed);
        }
        s.d->settle();
        for (int i = 0; i < s.steps.size(); ++i) {
            if (s.meanwhile) {
                QCOMPARE(describe(QApplication::focusWidget()), describe(s.meanwhile()));
            }
            s.steps[i]();
            s.d->settle();
        }
        QWidget* destination = s.destination();
        QVERIFY2(destination, qPrintable(QStringLiteral("no destination; the focus went ") + trail.describeAll()));
        QCOMPARE(describe(QApplication::focusWidget()), describe(destination));
        QVERIFY(isShown(destination));
        if (!s.spoken.isEmpty()) {
            QStringList said;
            for (qsizetype i = announced; i < s.d->g.h.ui().announcements().size(); ++i) {
                said << s.d->g.h.ui().announcements().at(i).text;
            }
            QVERIFY2(said.join(QStringLiteral(" | ")).contains(s.spoken),
                     qPrintable(said.join(QStringLiteral(" | ")) + QStringLiteral("; the focus went ") + trail.describeAll()));
        }
        // A picture with the ring where the focus ended, light and dark.
        QString tag = QString::fromUtf8(QTest::currentDataTag()).toLower();
        tag.replace(QRegularExpression(QStringLiteral("[^a-z]+")), QStringLiteral("-"));
        if (takesPictures()) s.d->g.h.snapshot(QStringLiteral("focus-after-") + tag);
        // Nothing else had the focus on the way.
        for (const auto& w : trail.seen) {
            // A menu or an alert the action opened is no control of the page passed over.
            QVERIFY2(!w || w == s.pressed || w == destination || w->window() != s.d->window(),
                     qPrintable(QStringLiteral("passed over ") + describe(w) + QStringLiteral(": ") + trail.describeAll()));
        }
    }

    // "Show pairing code" while the service asks to confirm it's you: the code request waits for
    // the confirmation, and the refresh that comes round meanwhile asks for no second code
    // (whose own confirmation would be declined and take the card away). Confirmed, the card
    // shows the code, the focus is on the card and the code is spoken.
    void stepUpFromThePairingCardLeadsToTheCode() {
        Dashboard d(DashboardSection::devices);
        VTStepUpHost stepUpHost(d.store(), d.window());
        const QString pairings = QStringLiteral("/v1/account/phone-pairings");
        GatedTransport::Shared& hosted = *d.g.hosted;
        hosted.once[pairings] = {{403, QByteArrayLiteral(
                                           R"({"code":"step_up_required","stepUp":{"operation":"device.pair",)"
                                           R"("accepted":["totp"],"windowSeconds":300,"elevates":false}})")}};
        hosted.answers[pairings] = (QStringLiteral(R"({"claim":"pc_1","ttlSeconds":120,"expiresAt":")") +
                                    VTTime::iso(referenceNow().addSecs(120)) + QStringLiteral(R"("})"))
                                       .toUtf8();
        hosted.answers[QStringLiteral("/v1/account/step-up")] = QByteArrayLiteral(
            R"({"challengeId":"ch-1","operation":"device.pair","bindingHash":"b","accepted":["totp"],)"
            R"("totp":{"digits":6,"periodSeconds":30},"recoveryCodeAccepted":false,"expiresAt":"2030-01-01T00:00:00Z"})");
        hosted.answers[QStringLiteral("/v1/account/step-up/complete")] = QByteArrayLiteral(
            R"({"receiptId":"rc-1","operation":"device.pair","method":"POST","expiresAt":"2030-01-01T00:00:00Z"})");
        const auto posted = [&hosted, &pairings] { return hosted.paths.count(QStringLiteral("POST ") + pairings); };

        pressWithSpace(shownButton(d.page(), QStringLiteral("Show pairing code")));
        d.settle();
        QVERIFY(stepUpHost.dialog() && stepUpHost.dialog()->isVisible());
        // The refresh comes round while the person types the code.
        launchTask(d.store().rotatePairing(false), "refresh under test");
        d.settle();
        QCOMPARE(posted(), 1);
        QVERIFY(stepUpHost.dialog() && stepUpHost.dialog()->isVisible());

        const qsizetype announced = d.g.h.ui().announcements().size();
        launchTask(d.store().submitStepUp(StepUpProof::totp(QStringLiteral("123456"))), "confirmation under test");
        d.settle();
        Dashboard::activate(d.window());
        d.settle();
        QCOMPARE(posted(), 2);
        QVERIFY(!stepUpHost.dialog() || !stepUpHost.dialog()->isVisible());
        QVERIFY(d.store().pairing().link);
        QWidget* code = byObjectName(d.page(), QStringLiteral("pairingQRCode"));
        QVERIFY(code && isShown(code));
        QWidget* card = byObjectName(d.page(), QStringLiteral("codeCard"));
        QWidget* focus = QApplication::focusWidget();
        QVERIFY2(focus && card->isAncestorOf(focus) && isShown(focus), qPrintable(describe(focus)));
        QStringList spoken;
        for (qsizetype i = announced; i < d.g.h.ui().announcements().size(); ++i) {
            spoken << d.g.h.ui().announcements().at(i).text;
        }
        QVERIFY2(spoken.contains(code->accessibleName()), qPrintable(spoken.join(QStringLiteral(" | "))));
        if (takesPictures()) d.g.h.snapshot(QStringLiteral("focus-after-pairing-step-up"));
    }

    // The Telegram link claimed while the keyboard is on its steps (nothing pressed): the approval
    // card replaces them; the focus goes to its control that grants nothing ("This isn't me", not
    // "Approve connection"), and its question and the account are spoken.
    void aClaimedTelegramLinkLeadsIntoTheApproval() {
        const QString pairings = QStringLiteral("/v1/account/telegram/pairings");
        Dashboard d(DashboardSection::devices, nullptr, [pairings](GatedTransport::Shared& hosted) {
            hosted.answers[QStringLiteral("/v1/account/telegram")] =
                QByteArrayLiteral(R"({"configured":true,"botUsername":"veltrune_bot","connection":null})");
            hosted.answers[pairings] = QByteArrayLiteral(
                R"({"id":"p1","state":"pending","expiresAt":"2025-03-04T05:16:07Z","verification":"481 302",)"
                "\"url\":\"https:\\/\\/t.me\\/veltrune_bot?start=p_1\"}");
        });
        qobject_cast<QAbstractButton*>(shownButton(d.page(), QStringLiteral("Connect Telegram")))->click();
        d.settle();
        QWidget* copy = shownButton(d.page(), QStringLiteral("Copy link"));
        QVERIFY(copy);
        copy->setFocus(Qt::TabFocusReason);
        const qsizetype announced = d.g.h.ui().announcements().size();
        d.g.hosted->answers[pairings + QStringLiteral("/p1")] = QByteArrayLiteral(
            R"({"id":"p1","state":"claimed","expiresAt":"2025-03-04T05:16:07Z","verification":"481 302",)"
            R"("identity":{"id":"88112233","name":"Ada Byron","username":"ada_b"}})");
        QVERIFY(d.g.h.fixture.sleep.complete());
        d.settle();
        QWidget* approval = byObjectName(d.page(), QStringLiteral("telegramApprovalContent"));
        QVERIFY(approval && isShown(approval));
        QWidget* focus = QApplication::focusWidget();
        QVERIFY2(focus && approval->isAncestorOf(focus) && isShown(focus), qPrintable(describe(focus)));
        QCOMPARE(describe(focus), describe(shownButton(d.page(), QStringLiteral("This isn't me"))));
        QStringList said;
        for (qsizetype i = announced; i < d.g.h.ui().announcements().size(); ++i) said << d.g.h.ui().announcements().at(i).text;
        QVERIFY2(said.contains(QStringLiteral("2. Is this your Telegram account? Ada Byron \u00b7 @ada_b")),
                 qPrintable(said.join(QStringLiteral(" | "))));
    }

    // Add Folder… from the menu (Ctrl+O) while the folders are on screen: the new row has the
    // focus, as after the page's own button. From a folder's "Remove" the picker is a window of
    // its own: the folder is chosen as it closes, before this window is back at the front, and
    // "Remove", busy while the folder is added, goes grey meanwhile; the focus still goes to the
    // new row, never on to the "any folder" switch.
    void addFolderFromTheMenuLeadsToTheNewRow_data() {
        QTest::addColumn<QString>("start");
        QTest::addColumn<bool>("pickerWindow");
        QTest::addRow("from the sections") << QString() << false;
        QTest::addRow("from a folder's Remove, the picker a window") << QStringLiteral("Remove dotfiles") << true;
    }
    void addFolderFromTheMenuLeadsToTheNewRow() {
        QFETCH(QString, start);
        QFETCH(bool, pickerWindow);
        Dashboard d(DashboardSection::folders, [](TestStore& store) { store.setLocal(withFolders({QStringLiteral("dotfiles")})); });
        FakeFolderPicker picker;
        QMenuBar bar;
        AppCommands commands(d.store(), d.router, &bar, d.window());
        Latch approve;
        d.g.h.fixture.agent->holdUntil(QStringLiteral("approve"), approve);
        d.g.h.fixture.agent->answer(QStringLiteral("approve"),
                                    withFolders({QStringLiteral("dotfiles"), QStringLiteral("notes")}));
        QWidget* from = start.isEmpty() ? d.view->findChild<QListWidget*>() : shownButton(d.page(), start);
        QVERIFY(from);
        from->setFocus(Qt::TabFocusReason);
        FocusTrail trail;
        QAction* add = bar.findChild<QAction*>(QStringLiteral("addFolderAction"));
        QVERIFY(add && add->isEnabled());
        add->trigger();
        QCOMPARE(picker.opened, 1);
        QDialog window;
        window.setWindowTitle(QStringLiteral("Choose folders"));
        if (pickerWindow) {
            window.show();
            Dashboard::activate(&window);
            window.hide();
        }
        picker.pending({QStringLiteral("/home/ada/notes")});
        d.settle();
        if (pickerWindow) Dashboard::activate(d.window());
        approve.open();
        d.settle();
        QWidget* added = shownButton(d.page(), QStringLiteral("Remove notes"));
        QCOMPARE(describe(QApplication::focusWidget()), describe(added));
        for (const auto& w : trail.seen) {
            QVERIFY2(!w || w == from || w == added || w->window() != d.window(),
                     qPrintable(QStringLiteral("passed over ") + describe(w) + QStringLiteral(": ") + trail.describeAll()));
        }
    }

    // "Create setup command": the form goes, the command comes, the focus is on the command.
    void createSetupCommandLeadsToTheCommand() {
        GatedHarness g;
        Latch tokens = g.gate(tokensPath);
        auto* host = new QWidget;
        g.h.show(host, QSize(760, 720));
        QPointer<AddComputerSheet> sheet = new AddComputerSheet(g.store(), host);
        sheet->open();
        g.h.settle();
        Dashboard::activate(sheet);
        FocusTrail trail;
        pressWithSpace(sheet->createButton());
        g.store().setActivities({StoreActivity::setupCommand});
        g.h.settle();
        // Busy: the button keeps the focus (it does not pass on to the name).
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(sheet->createButton()));
        g.store().setActivities({});
        g.store().setMintedCommand(MintedSetupCommand{
            QStringLiteral("t1"), QStringLiteral("curl -fsSL https://veltrune.com/install.sh | sh -s -- --setup-token vt_8f3kQ2"),
            VTTime::iso(referenceNow().addSecs(14 * 60)), QStringLiteral("r1")});
        g.h.settle();
        QCOMPARE(describe(QApplication::focusWidget()), describe(sheet->commandText()));
        for (const auto& w : trail.seen) {
            QVERIFY2(!w || w == sheet->createButton() || w == sheet->commandText(), qPrintable(trail.describeAll()));
        }
        if (takesPictures()) g.h.snapshot(sheet, QStringLiteral("focus-after-create-setup-command"));
        // The command is a Tab stop; Tab goes on to Copy.
        QTest::keyClick(sheet->commandText(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(sheet->copyButton()));
        sheet->QDialog::reject();
    }

    // "Get setup command…" opens the sheet; its Cancel, or Close once a command was made, closes
    // it, and with the dashboard's window back at the front the focus is on the opener again.
    void addComputerSheetClosesOntoItsOpener_data() {
        QTest::addColumn<bool>("created");
        QTest::addRow("cancel") << false;
        QTest::addRow("close, a command made") << true;
    }
    void addComputerSheetClosesOntoItsOpener() {
        QFETCH(bool, created);
        Dashboard d(DashboardSection::devices);
        QWidget* opener = shownButton(d.page(), QStringLiteral("Get setup command…"));
        pressWithSpace(opener);
        d.settle();
        QPointer<AddComputerSheet> sheet = d.page()->findChild<AddComputerSheet*>();
        QVERIFY(sheet && sheet->isVisible());
        Dashboard::activate(sheet);
        const Latch tokens = d.g.gate(tokensPath);
        if (created) {
            pressWithSpace(sheet->createButton());
            d.settle();
            d.store().setMintedCommand(MintedSetupCommand{QStringLiteral("t1"), QStringLiteral("curl … --setup-token vt"),
                                                          VTTime::iso(referenceNow().addSecs(600)), QStringLiteral("r1")});
            d.settle();
        }
        pressWithSpace(created ? static_cast<QWidget*>(sheet->closeButton()) : sheet->cancelButton());
        d.settle();
        // A command still waiting for its computer: kept, as the alert offers first.
        if (created) QVERIFY(d.g.h.alerts().choose(QStringLiteral("Keep it")));
        d.settle();
        QTRY_VERIFY(!sheet || !sheet->isVisible());
        Dashboard::activate(d.window());
        d.settle();
        QCOMPARE(describe(QApplication::focusWidget()), describe(opener));
    }

    // The keep-awake sheet: "Keep awake" goes busy (keeping the focus, no "30 min"), the sheet
    // closes, and the page's focus is on Extend, which replaced the sheet's opener.
    void keepAwakeSheetClosesOntoExtend() {
        Dashboard d(DashboardSection::thisMac);
        Latch keepAwake = d.g.gate(QStringLiteral("/v1/machines/mac-1/keep-awake"));
        auto* section = static_cast<ThisMacPage*>(d.page())->keepAwakeSection();
        QWidget* opener = byObjectName(section, QStringLiteral("keepAwakeButton"));
        FocusTrail trail;
        pressWithSpace(opener);
        d.settle();
        auto* sheet = d.page()->findChild<VTKeepAwakeSheet*>();
        QVERIFY(sheet && sheet->isVisible());
        Dashboard::activate(sheet);
        QWidget* ask = byObjectName(sheet, QStringLiteral("keepAwakeButton"));
        QWidget* firstChoice = byAccessibleName(sheet, QStringLiteral("30 min"));
        QVERIFY(firstChoice);
        trail.seen.clear();
        pressWithSpace(ask);
        d.settle();
        QVERIFY(d.store().isBusy(StoreActivity::keepAwake));
        QVERIFY(!ask->isEnabled());
        QCOMPARE(QApplication::focusWidget(), ask);
        // Kept awake: the sheet closes as the flow closes it, the page shows Extend and Stop.
        d.store().setActivities({});
        d.store().setOps(fullOps(true));
        sheet->accept();
        d.settle();
        Dashboard::activate(d.window());
        d.settle();
        QWidget* extend = byObjectName(section, QStringLiteral("extendKeepAwakeButton"));
        QCOMPARE(describe(QApplication::focusWidget()), describe(extend));
        // The row's new state is no control: it is spoken.
        QVERIFY(!d.g.h.ui().announcements().isEmpty());
        QVERIFY2(d.g.h.ui().announcements().last().text.startsWith(QStringLiteral("Kept awake until")),
                 qPrintable(d.g.h.ui().announcements().last().text));
        for (const auto& w : trail.seen) {
            QVERIFY2(!w || w == ask || w == extend, qPrintable(QStringLiteral("passed over ") + describe(w) + QStringLiteral(": ") + trail.describeAll()));
        }
        if (takesPictures()) d.g.h.snapshot(QStringLiteral("focus-after-keep-awake"));
    }

    // "Keep awake…" then "Keep awake" from the keyboard, as the service answers: the sheet closes
    // by itself once the Mac is kept awake, the dashboard's window comes back to the front (the
    // window system activates it after the sheet's window went), and the focus is on Extend, which
    // replaced the opener, with the row's new state spoken. Registered on a real display too.
    void keepAwakeFromTheServiceClosesOntoExtend() {
        Dashboard d(DashboardSection::thisMac);
        const QString path = QStringLiteral("/v1/machines/mac-1/keep-awake");
        Latch keepAwake = d.g.gate(path);
        d.g.hosted->answers[path] =
            (QStringLiteral(R"({"machineId":"mac-1","revision":"r2","minDurationSeconds":900,"maxDurationSeconds":43200,)"
                            R"("keepAwakeSupported":true,"scheduledWakeSupported":false,"state":{"kind":"active",)"
                            R"("observedAt":")") + VTTime::iso(referenceNow()) +
             QStringLiteral(R"(","grant":{"grantedUntil":")") + VTTime::iso(referenceNow().addSecs(3600)) +
             QStringLiteral(R"(","scheduledWakeArmed":false,"reason":"From Veltrune"}}})"))
                .toUtf8();
        auto* section = static_cast<ThisMacPage*>(d.page())->keepAwakeSection();
        pressWithSpace(byObjectName(section, QStringLiteral("keepAwakeButton")));
        d.settle();
        QPointer<VTKeepAwakeSheet> sheet = d.page()->findChild<VTKeepAwakeSheet*>();
        QVERIFY(sheet && sheet->isVisible());
        Dashboard::activate(sheet);
        FocusTrail trail;
        const qsizetype announced = d.g.h.ui().announcements().size();
        QWidget* ask = byObjectName(sheet, QStringLiteral("keepAwakeButton"));
        pressWithSpace(ask);
        d.settle();
        QCOMPARE(QApplication::focusWidget(), ask);
        keepAwake.open();
        d.settle();
        QTRY_VERIFY(!sheet || !sheet->isVisible());
        Dashboard::activate(d.window());
        d.settle();
        QWidget* extend = byObjectName(section, QStringLiteral("extendKeepAwakeButton"));
        QVERIFY(isShown(extend));
        QCOMPARE(describe(QApplication::focusWidget()), describe(extend));
        QStringList said;
        for (qsizetype i = announced; i < d.g.h.ui().announcements().size(); ++i) said << d.g.h.ui().announcements().at(i).text;
        QVERIFY2(said.join(QStringLiteral(" | ")).contains(QStringLiteral("Kept awake until")),
                 qPrintable(said.join(QStringLiteral(" | "))));
        for (const auto& w : trail.seen) {
            QVERIFY2(!w || w == ask || w == extend || w->window() != d.window(),
                     qPrintable(QStringLiteral("passed over ") + describe(w) + QStringLiteral(": ") + trail.describeAll()));
        }
    }

    // Stop fails: the button, busy a moment, is back as it was and keeps the focus; the row's
    // state, unchanged, is not spoken again.
    void aControlBackAsItWasAnnouncesNothing() {
        Dashboard d(DashboardSection::thisMac, [](TestStore& store) { healthyMac(store, true); });
        auto* section = static_cast<ThisMacPage*>(d.page())->keepAwakeSection();
        QWidget* stop = byObjectName(section, QStringLiteral("stopKeepAwakeButton"));
        // The request stays on its way: no answer, and no failure to speak of.
        const Latch held = d.g.gate(QStringLiteral("/v1/machines/mac-1/keep-awake"));
        const qsizetype announced = d.g.h.ui().announcements().size();
        pressWithSpace(stop);
        d.store().setActivities({StoreActivity::keepAwake});
        d.settle();
        QCOMPARE(QApplication::focusWidget(), stop);
        d.store().setActivities({});
        d.settle();
        QCOMPARE(describe(QApplication::focusWidget()), describe(stop));
        QCOMPARE(d.g.h.ui().announcements().size(), announced);
    }

    // "Remove" clicked with the mouse: the focus is placed as from the keyboard (never onto the
    // "any folder" switch), but as the mouse places it: no ring, nothing announced.
    void aMouseClickPlacesTheFocusWithoutTheRing() {
        Dashboard d(DashboardSection::folders, [](TestStore& store) { store.setLocal(withFolders(threeFolders)); });
        d.g.h.fixture.agent->answer(QStringLiteral("revoke"),
                                    withFolders({QStringLiteral("veltrune-app"), QStringLiteral("research-notes")}));
        QWidget* remove = shownButton(d.page(), QStringLiteral("Remove dotfiles"));
        QVERIFY(remove);
        const qsizetype announced = d.g.h.ui().announcements().size();
        QTest::mouseClick(remove, Qt::LeftButton);
        d.settle();
        QWidget* next = shownButton(d.page(), QStringLiteral("Remove research-notes"));
        QVERIFY(next);
        QCOMPARE(describe(QApplication::focusWidget()), describe(next));
        for (QWidget* ring : d.window()->findChildren<QWidget*>(QStringLiteral("focusRing"))) {
            QVERIFY2(!ring->isVisible(), "the focus ring shows after a mouse click");
        }
        QCOMPARE(d.g.h.ui().announcements().size(), announced);
        // From the keyboard the ring shows (the check above can see it).
        QTest::keyClick(next, Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        d.settle();
        bool shown = false;
        for (QWidget* ring : d.window()->findChildren<QWidget*>(QStringLiteral("focusRing"))) shown |= ring->isVisible();
        QVERIFY(shown);
    }

    // Only a Tab or Backtab key press moves the focus on from a control that kept it. A control
    // hidden by its action keeps the focus while more of the screen around it goes, until where
    // its action led is on screen; from a control that was busy, hidden and enabled again (its
    // state changed since it kept the focus), Tab moves on.
    void onlyATabKeyMovesOnFromAKeptControl_data() {
        QTest::addColumn<bool>("tab");
        QTest::addRow("hidden, then its part of the screen → where it led") << false;
        QTest::addRow("busy, hidden, enabled again, Tab → the next control") << true;
    }
    void onlyATabKeyMovesOnFromAKeptControl() {
        QFETCH(bool, tab);
        GatedHarness g;
        auto* root = new KeepingRoot;
        auto* layout = new QVBoxLayout(root);
        auto* part = new QWidget;
        auto* partLayout = new QVBoxLayout(part);
        auto* pressed = new QPushButton(QStringLiteral("Connect"));
        partLayout->addWidget(pressed);
        layout->addWidget(part);
        auto* other = new QPushButton(QStringLiteral("Other"));
        layout->addWidget(other);
        auto* led = new QPushButton(QStringLiteral("Open"));
        layout->addWidget(led);
        pressed->setObjectName(QStringLiteral("connectButton"));
        other->setObjectName(QStringLiteral("otherButton"));
        led->setObjectName(QStringLiteral("openButton"));
        led->hide();
        g.h.show(root, QSize(400, 300));
        Dashboard::activate(g.h.window());
        FocusKeeper::lead(pressed, root, [led]() -> QWidget* { return led->isVisible() ? led : nullptr; });
        FocusTrail trail;
        pressWithSpace(pressed);
        g.h.settle();
        if (tab) {
            pressed->setEnabled(false);
            g.h.settle();
            pressed->hide();
            g.h.settle();
            pressed->setEnabled(true);
            g.h.settle();
            QCOMPARE(describe(QApplication::focusWidget()), describe(pressed));
            QTest::keyClick(pressed, Qt::Key_Tab);
            g.h.settle();
            QCOMPARE(describe(QApplication::focusWidget()), describe(other));
            return;
        }
        pressed->hide();
        g.h.settle();
        part->hide();
        g.h.settle();
        QCOMPARE(describe(QApplication::focusWidget()), describe(pressed));
        led->show();
        g.h.settle();
        QCOMPARE(describe(QApplication::focusWidget()), describe(led));
        QVERIFY2(!trail.seen.contains(other), qPrintable(trail.describeAll()));
    }

    // A screen destroyed while its action waits for the focus to land (its window staying): the
    // lead, which uses the screen, is never asked again.
    void anActionOfADestroyedScreenIsDropped() {
        GatedHarness g;
        auto* host = new QWidget;
        auto* layout = new QVBoxLayout(host);
        auto* screen = new QWidget;
        auto* screenLayout = new QVBoxLayout(screen);
        auto* show = new QPushButton(QStringLiteral("Show pairing code"));
        screenLayout->addWidget(show);
        layout->addWidget(screen);
        layout->addWidget(new QPushButton(QStringLiteral("Other")));
        g.h.show(host, QSize(400, 300));
        Dashboard::activate(g.h.window());
        int asked = 0;
        FocusKeeper::lead(show, screen, [&asked]() -> QWidget* {
            ++asked;
            return nullptr;
        });
        pressWithSpace(show);
        g.h.settle();
        delete screen;
        g.h.settle();
        QCOMPARE(asked, 0);
    }

    // One check over every dashboard page and the sheets they open: no two shown buttons of one
    // page or sheet share an accessible name (each "Restart" says what it restarts).
    void buttonNamesAreUniquePerPage() {
        for (const DashboardSection section : DashboardSections::allCases) {
            Dashboard d(section, [](TestStore& store) {
                store.setLocal(withFolders(threeFolders));
                store.setSetupCommands(threeSetupCommands());
                store.setSecurity(fullSecurity());
            });
            checkUniqueButtonNames(d.page());
            if (section == DashboardSection::thisMac) {
                pressWithSpace(byObjectName(static_cast<ThisMacPage*>(d.page())->keepAwakeSection(),
                                            QStringLiteral("keepAwakeButton")));
                d.settle();
                auto* sheet = d.page()->findChild<VTKeepAwakeSheet*>();
                QVERIFY(sheet);
                checkUniqueButtonNames(sheet);
                sheet->reject();
            }
            if (section == DashboardSection::devices) {
                auto* sheet = new AddComputerSheet(d.store(), d.window());
                sheet->open();
                d.settle();
                checkUniqueButtonNames(sheet);
                d.store().setMintedCommand(MintedSetupCommand{QStringLiteral("t1"), QStringLiteral("curl … --setup-token vt"),
                                                              VTTime::iso(referenceNow().addSecs(600)), QStringLiteral("r1")});
                d.settle();
                checkUniqueButtonNames(sheet);
                sheet->QDialog::reject();
            }
            if (QTest::currentTestFailed()) return;
        }
    }

private:
    static void checkUniqueButtonNames(QWidget* root) {
        QHash<QString, QWidget*> named;
        for (QAbstractButton* b : root->findChildren<QAbstractButton*>()) {
            if (!isShown(b) || isHiddenFromAccessibility(b) || b->window() != root->window()) continue;
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(b);
            QVERIFY(iface);
            if (iface->role() != QAccessible::Button) continue;
            const QString name = iface->text(QAccessible::Name);
            if (QWidget* other = named.value(name)) {
                QFAIL(qPrintable(QStringLiteral("two buttons named '") + name + QStringLiteral("': ") + describe(b) +
                                 QStringLiteral(", ") + describe(other)));
            }
            named.insert(name, b);
        }
        QVERIFY(!named.isEmpty());
    }
};

QTEST_MAIN(FocusAfterActionsTest)
#include "tst_FocusAfterActions.moc"
