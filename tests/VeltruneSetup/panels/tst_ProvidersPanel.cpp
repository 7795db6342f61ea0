// The providers panel and its rows on the store: the four cards, the refresh each time the panel
// comes on screen, rows kept by installation in the store's order with dividers, the actions'
// wiring (sign in, install help, cancel), the sign-in challenge card (code, copy, page, countdown),
// the error's fix re-checking, and pictures of five providers in different states.
#include "tests/VeltruneSetup/panels/PanelFixtures.h"

#include "VeltruneSetup/components/GateBox.h"
#include "VeltruneSetup/components/VTButton.h"
#include "VeltruneSetup/components/VTCopyButton.h"
#include "VeltruneSetup/components/VTCountdown.h"
#include "VeltruneSetup/components/VTRow.h"
#include "VeltruneSetup/components/VTSkeleton.h"
#include "VeltruneSetup/components/VTSpinner.h"
#include "VeltruneSetup/components/VTText.h"
#include "VeltruneSetup/panels/ProviderRow.h"
#include "VeltruneSetup/panels/ProvidersPanel.h"

#include "hosted/records/ProviderAuthView.h"
#include "hosted/records/ProviderInstallation.h"

#include <QLabel>
#include <QTest>

using namespace veltrune;
using namespace veltrune::test;

namespace {

// Builds an installation on "machine-1" with a fixed observation time. The engine version is
// optional and stays absent unless it is given.
ProviderInstallation provider(const QString& id, const QString& providerId, const QString& name,
                              const QString& health, std::optional<QString> version = std::nullopt) {
    ProviderInstallation installation;
    installation.id = id;
    installation.machineId = QStringLiteral("machine-1");
    installation.providerId = providerId;
    installation.displayLabel = name;
    installation.health = health;
    installation.observedAt = QStringLiteral("2025-03-04T05:00:00Z");
    installation.engineVersion = std::move(version);
    return installation;
}

// Builds a sign-in view that matches the installation's machine, id, provider and label. The
// remote flag sets reauthSupported, and the tests that pass true expect the browser sign-in page
// route.
ProviderAuthView authFor(const ProviderInstallation& installation, const QString& status,
                         bool remote = false) {
    ProviderAuthView view;
    view.machineId = installation.machineId;
    view.providerInstallationId = installation.id;
    view.providerId = installation.providerId;
    view.displayLabel = installation.displayLabel;
    view.revision = QStringLiteral("rev-1");
    view.state.status = status;
    view.state.observedAt = installation.observedAt;
    view.reauthSupported = remote;
    return view;
}

// Builds a device-code challenge. Its page address is the URL that "Open sign-in page" is expected
// to open.
ProviderAuthChallenge deviceCode(const QString& code, const QString& expiresAt) {
    ProviderAuthChallenge challenge;
    challenge.kind = QStringLiteral("device_code");
    challenge.userCode = code;
    challenge.verificationUri = QStringLiteral("https://accounts.example.com/device");
    challenge.expiresAt = expiresAt;
    return challenge;
}

// Replaces the store's machine ops with a fresh value that holds only these provider views.
void setAuths(ScreenHarness& h, std::vector<ProviderAuthView> views) {
    MachineOpsView ops;
    ops.providers = std::move(views);
    h.store().setOps(ops);
}

// Collects the visible rows and sorts them by y so that the list follows on-screen order, not
// findChildren order.
QList<ProviderRow*> shownRows(QWidget* root) {
    QList<ProviderRow*> rows;
    for (ProviderRow* row : root->findChildren<ProviderRow*>()) {
        if (isShown(row)) {
            rows.append(row);
        }
    }
    std::sort(rows.begin(), rows.end(), [](ProviderRow* a, ProviderRow* b) { return a->y() < b->y(); });
    return rows;
}

// Counts only requests whose path ends in "/providers", that is, list fetches. Per-installation
// refreshes end in "/refresh" and are not counted.
int providerRequests(ScreenHarness& h) {
    int count = 0;
    for (const URLRequest& request : h.fixture.transport().requests()) {
        if (request.url.path().endsWith(QStringLiteral("/providers"))) {
            ++count;
        }
    }
    return count;
}

// Returns the first visible row with that display label, or nullptr when there is none.
ProviderRow* rowNamed(QWidget* root, const QString& name) {
    for (ProviderRow* row : shownRows(root)) {
        if (row->installation().displayLabel == name) {
            return row;
        }
    }
    return nullptr;
}

} // namespace

class ProvidersPanelTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // There is no sign-in and no machine here, so the not-shared card is shown and no rows appear
    // even though providers are cached in the store.
    void notSharedWinsOverCachedProviders() {
        ScreenHarness h;
        h.store().setProviders({provider("p-1", "claude", "Claude Code", "ready")});
        h.show(new ProvidersPanel(h.store()));
        QVERIFY(isShown(byObjectName(h.window(), "notSharedCard")));
        QVERIFY(showsText(h.window(), QStringLiteral("This Mac isn't shared")));
        QVERIFY(shownRows(h.window()).isEmpty());
    }

    // The hanging transport never answers, so the first refresh stays open and the three-row
    // skeleton stays up.
    void refreshesOnShowSkeletonUntilTheFirstRefreshEnds() {
        ScreenHarness h;
        h.fixture.signIn();
        h.store().setMachine(thisMachine());
        h.fixture.transport().hang();
        auto* panel = new ProvidersPanel(h.store());
        h.show(panel);
        QCOMPARE(providerRequests(h), 1);
        auto* skeleton = byObjectName<VTSkeleton>(h.window(), "providersSkeleton");
        QVERIFY(skeleton && isShown(skeleton));
        QCOMPARE(skeleton->rows(), 3);
        QVERIFY(!panel->isLoaded());

        // Shown again: a new refresh, which fails: nothing found, with the error under it.
        panel->hide();
        // The 500 reply is queued while the panel is hidden, so the refresh started by showing it
        // again ends in failure.
        h.settle();
        h.fixture.transport().reply(500, "{\"code\":\"internal\"}");
        panel->show();
        h.settle();
        QCOMPARE(providerRequests(h), 2);
        QVERIFY(panel->isLoaded());
        QVERIFY(!byObjectName(h.window(), "providersSkeleton"));
        QVERIFY(isShown(byObjectName(h.window(), "noProvidersCard")));
        QVERIFY(showsText(h.window(), QStringLiteral("No providers found on this Mac")));
        QVERIFY(h.store().error(StoreArea::providers));
        QVERIFY(isShown(byObjectName(h.window(), "providersErrorSlot")));
    }

    // Providers already held in the store show at once with no skeleton, even while the list
    // request hangs.
    void heldListShowsAtOnceInOrderWithDividers() {
        ScreenHarness h;
        h.fixture.signIn();
        h.store().setMachine(thisMachine());
        h.store().setProviders({provider("p-1", "claude", "Claude Code", "ready"),
                                provider("p-2", "codex", "Codex", "auth_required"),
                                provider("p-3", "cursor", "Cursor", "unavailable")});
        h.fixture.transport().hang();
        h.show(new ProvidersPanel(h.store()));
        QVERIFY(!byObjectName(h.window(), "providersSkeleton"));
        QList<ProviderRow*> rows = shownRows(h.window());
        QCOMPARE(rows.size(), 3);
        QStringList ids;
        for (ProviderRow* row : rows) {
            ids.append(row->installation().id);
        }
        QStringList sorted;
        for (const auto& installation : h.store().sortedProviders()) {
            sorted.append(installation.id);
        }
        // The rows must follow the store's sortedProviders order, not the order the list was set
        // in.
        QCOMPARE(ids, sorted);
        // Every row except the last shows a divider.
        QCOMPARE(rows[0]->showsDivider(), true);
        QCOMPARE(rows[1]->showsDivider(), true);
        QCOMPARE(rows[2]->showsDivider(), false);

        // The rows are kept by installation: a change keeps the widget of the same provider.
        ProviderRow* codex = rowNamed(h.window(), QStringLiteral("Codex"));
        // The new list holds only Codex with a version, so that one row is now last and loses its
        // divider.
        h.store().setProviders({provider("p-2", "codex", "Codex", "ready", QStringLiteral("0.46.0"))});
        h.settle();
        QCOMPARE(shownRows(h.window()), QList<ProviderRow*>{codex});
        QVERIFY(!codex->showsDivider());
        QCOMPARE(codex->findChild<VTRow*>()->subtitleText()->text(), QStringLiteral("0.46.0"));
    }

    // No sign-in happens here, so the actions are checked without any network. Buttons are found
    // by accessible label, and Codex's tooltip follows the terminal route with "codex login".
    void actionsStartTheStoresWork() {
        ScreenHarness h;
        h.store().setMachine(thisMachine());
        h.store().setProviders({provider("p-2", "codex", "Codex", "auth_required"),
                                provider("p-3", "cursor", "Cursor", "unavailable")});
        h.show(new ProvidersPanel(h.store()));
        auto* signIn = button(h.window(), QStringLiteral("Sign in to Codex"));
        QVERIFY(signIn);
        QCOMPARE(signIn->toolTip(), QStringLiteral("Runs codex login in Terminal on this Mac."));
        // Install help opens exactly one URL through the fixture's opener.
        click(button(h.window(), QStringLiteral("How to install Cursor")));
        h.settle();
        QCOMPARE(h.fixture.opener.opened().size(), std::size_t(1));

        // Busy for Codex: only the spinner in its row, Cursor keeps its action.
        h.store().setActivities({StoreActivity(StoreActivity::providerSignIn, QStringLiteral("p-2"))});
        h.settle();
        ProviderRow* codex = rowNamed(h.window(), QStringLiteral("Codex"));
        QVERIFY(isShown(byObjectName(codex, "workingSpinner")));
        QVERIFY(!isShown(byObjectName(codex, "signInGateBox")));
        QVERIFY(isShown(button(h.window(), QStringLiteral("How to install Cursor"))));
    }

    // The view supports reauth, so sign-in takes the remote route. It is blocked while the machine
    // is offline and opens up once the machine is online again.
    void remoteSignInIsBlockedWhileThisMacIsOffline() {
        ScreenHarness h;
        MachineView machine = thisMachine();
        machine.availability = QStringLiteral("offline");
        h.store().setMachine(machine);
        const ProviderInstallation gemini = provider("p-4", "gemini", "Gemini CLI", "auth_required");
        h.store().setProviders({gemini});
        setAuths(h, {authFor(gemini, QStringLiteral("expired"), true)});
        h.show(new ProvidersPanel(h.store()));
        auto* gate = byObjectName<GateBox>(h.window(), "signInGateBox");
        // The gate box fetched here is the same object that is checked after the machine comes
        // online, so the existing widget updates and is not replaced.
        QCOMPARE(gate->gate(), VTGate::blocked(QStringLiteral("Available when this Mac is online.")));
        QVERIFY(showsText(h.window(), QStringLiteral("Available when this Mac is online.")));
        machine.availability = QStringLiteral("online");
        h.store().setMachine(machine);
        h.settle();
        QCOMPARE(gate->gate(), VTGate::open());
        QCOMPARE(byObjectName<VTButton>(h.window(), "signInButton")->toolTip(),
                 QStringLiteral("Opens Gemini CLI's sign-in page in your browser."));
    }

    void challengeCardShowsTheCodeAndThePage() {
        ScreenHarness h;
        h.fixture.signIn();
        h.store().setMachine(thisMachine());
        const ProviderInstallation gemini = provider("p-4", "gemini", "Gemini CLI", "auth_required");
        h.store().setProviders({gemini});
        ProviderAuthView view = authFor(gemini, QStringLiteral("expired"), true);
        view.challenge = deviceCode(QStringLiteral("WX-7Q"), QStringLiteral("2025-03-04T05:16:07Z"));
        setAuths(h, {view});
        h.show(new ProvidersPanel(h.store()));
        QVERIFY(isShown(byObjectName(h.window(), "challengeCard")));
        QVERIFY(showsText(h.window(), QStringLiteral("Enter this code on Gemini CLI's page")));
        auto* code = byObjectName<QLabel>(h.window(), "userCodeLabel");
        QCOMPARE(code->text(), QStringLiteral("WX-7Q"));
        // The code's accessible name is the spokenCode form, spelled character by character.
        QCOMPARE(code->accessibleName(), QStringLiteral("Code W X - 7 Q"));
        click(byObjectName<VTCopyButton>(h.window(), "copyCodeButton"));
        QCOMPARE(h.ui().clipboard().text(), QStringLiteral("WX-7Q"));
        // The copy is marked sensitive on the clipboard.
        QVERIFY(h.ui().clipboard().sensitive());
        QVERIFY(isShown(byObjectName(h.window(), "challengeCountdown")));
        QVERIFY(isShown(button(h.window(), QStringLiteral("Cancel sign-in to Gemini CLI"))));

        click(button(h.window(), QStringLiteral("Open sign-in page")));
        h.settle();
        QCOMPARE(h.fixture.opener.opened().size(), std::size_t(1));
        QCOMPARE(h.fixture.opener.opened().front(),
                 QUrl(QStringLiteral("https://accounts.example.com/device")));

        // Another kind, an unreadable expiry: the browser sentence, no countdown.
        view.challenge->kind = QStringLiteral("browser");
        view.challenge->expiresAt = QStringLiteral("soon");
        setAuths(h, {view});
        h.settle();
        QVERIFY(showsText(h.window(),
                          QStringLiteral("Finish in the browser. Veltrune notices when you're done.")));
        QVERIFY(!isShown(byObjectName(h.window(), "userCodeLabel")));
        QVERIFY(!byObjectName(h.window(), "challengeCountdown"));

        // No challenge any more: the card goes.
        view.challenge.reset();
        setAuths(h, {view});
        h.settle();
        QVERIFY(!isShown(byObjectName(h.window(), "challengeCard")));
    }

    void errorFixRechecks() {
        ScreenHarness h;
        h.fixture.signIn();
        h.store().setMachine(thisMachine());
        h.store().setProviders({provider("p-1", "claude", "Claude Code", "ready")});
        h.fixture.transport().hang();
        h.show(new ProvidersPanel(h.store()));
        ErrorCopy copy;
        copy.title = QStringLiteral("Couldn't load providers");
        copy.fix = ErrorCopy::Fix::tryAgain;
        h.store().setErrors({{StoreArea::providers, copy}});
        h.settle();
        // Counting after settle and hanging again means only the request made by the click is
        // counted.
        const std::size_t before = h.fixture.transport().requests().size();
        h.fixture.transport().hang();
        click(button(h.window(), QStringLiteral("Try again")));
        h.settle();
        // With one provider listed, the "Try again" fix refreshes that installation, p-1, and not
        // the list.
        QCOMPARE(h.fixture.transport().requests().size(), before + 1);
        QCOMPARE(h.fixture.transport().requests().back().url.path(),
                 QStringLiteral("/v1/provider-installations/p-1/refresh"));
    }

    void emptyStateChecksAgainAndSkeletonRetryRefreshes() {
        ScreenHarness h;
        h.fixture.signIn();
        h.store().setMachine(thisMachine());
        // The empty list reply is queued, and then the hang keeps the telemetry request open, so
        // the skeleton does not go away.
        h.fixture.transport().reply(200, "[]");
        h.fixture.transport().hang();
        auto* panel = new ProvidersPanel(h.store());
        h.show(panel);
        // The list came back empty; the telemetry still runs, so the first refresh has not ended.
        QVERIFY(isShown(byObjectName(h.window(), "providersSkeleton")));
        // The first harness is closed before a second, independent one starts.
        h.close();

        ScreenHarness g;
        g.fixture.signIn();
        g.store().setMachine(thisMachine());
        // A failing list with nothing held leads to the no-providers card.
        g.fixture.transport().reply(500, "{}");
        g.show(new ProvidersPanel(g.store()));
        QVERIFY(isShown(byObjectName(g.window(), "noProvidersCard")));
        const std::size_t before = g.fixture.transport().requests().size();
        g.fixture.transport().hang();
        click(button(g.window(), QStringLiteral("Check again")));
        g.settle();
        // With nothing listed, a re-check is a refresh of the list.
        QCOMPARE(g.fixture.transport().requests().size(), before + 1);
        // The request has to be a list fetch, because no installation exists to refresh.
        QVERIFY(g.fixture.transport().requests().back().url.path().endsWith(QStringLiteral("/providers")));
    }

    // Five providers in ready, signed-out, challenge-waiting, not-installed and expired states are
    // shown at 760×640.
    void snapshots() {
        ScreenHarness h;
        h.store().setMachine(thisMachine());
        const auto claude = provider("p-1", "claude", "Claude Code", "ready", QStringLiteral("1.4.2"));
        const auto codex = provider("p-2", "codex", "Codex", "auth_required", QStringLiteral("0.46.0"));
        const auto gemini = provider("p-3", "gemini", "Gemini CLI", "auth_required", QStringLiteral("0.9.1"));
        const auto cursor = provider("p-4", "cursor", "Cursor", "unavailable");
        const auto zcode = provider("p-5", "zcode", "Zcode", "auth_required", QStringLiteral("2.0.3"));
        h.store().setProviders({claude, codex, gemini, cursor, zcode});
        ProviderAuthView geminiAuth = authFor(gemini, QStringLiteral("expired"), true);
        geminiAuth.challenge =
            deviceCode(QStringLiteral("WXYZ-2K7Q"), QStringLiteral("2025-03-04T05:16:07Z"));
        setAuths(h,
                 {authFor(claude, QStringLiteral("authenticated")), authFor(codex, QStringLiteral("expired")),
                  geminiAuth, authFor(zcode, QStringLiteral("expired"))});
        h.show(new ProvidersPanel(h.store()), QSize(760, 640));
        QCOMPARE(shownRows(h.window()).size(), 5);
        // The snapshot call named "providers-panel" is expected to return two entries.
        QCOMPARE(h.snapshot(QStringLiteral("providers-panel")).size(), 2);
    }
};

// QTEST_MAIN runs the slots in order. The moc include supplies the Q_OBJECT code for the class
// defined in this file.
QTEST_MAIN(ProvidersPanelTest)
#include "tst_ProvidersPanel.moc"
