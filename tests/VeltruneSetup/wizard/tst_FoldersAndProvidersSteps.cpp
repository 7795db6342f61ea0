// The folders and providers steps: the folders subtitle until the first folder, "Continue" that
// never needs a folder, the providers' primary title by ready count, "Check again" busy only
// while the store re-checks, and where "Back" leads from each.
#include "tests/VeltruneSetup/wizard/WizardStepFixtures.h"

#include "VeltruneSetup/components/VTButton.h"
#include "VeltruneSetup/components/VTText.h"
#include "VeltruneSetup/panels/FoldersPanel.h"
#include "VeltruneSetup/panels/ProvidersPanel.h"
#include "VeltruneSetup/wizard/FoldersStep.h"
#include "VeltruneSetup/wizard/ProvidersStep.h"
#include "VeltruneSetup/wizard/WizardPrimaryButton.h"
#include "VeltruneSetup/wizard/WizardScaffold.h"
#include "VeltruneSetup/wizard/WizardView.h"

#include <QApplication>
#include <QTest>

using namespace veltrune;
using namespace veltrune::test;

using namespace veltrune::test::wizard;

// Each slot first uses arriveAt to put the store at the step under test. It then shows the step in
// a ScreenHarness, and any store change made after that needs h.settle() before the widgets
// reflect it.
class FoldersAndProvidersStepsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The subtitle shows while no folder is shared and hides once the store's local state holds
    // one. The primary button is enabled from the start.
    void foldersSubtitleUntilTheFirstFolder() {
        ScreenHarness h;
        arriveAt(h, SetupStep::folders);
        auto* step = new FoldersStep(h.store());
        h.show(step);
        QCOMPARE(step->scaffold()->titleText()->text(),
                 QStringLiteral("Choose the folders your phone may open"));
        QVERIFY(isShown(step->scaffold()->subtitleText()));
        QCOMPARE(step->scaffold()->subtitleText()->text(), QStringLiteral("You can add folders later."));
        QVERIFY(step->findChild<FoldersPanel*>());
        // Continuing never needs a folder.
        QVERIFY(step->scaffold()->primaryButton()->isEnabled());

        // A local state with one scope id and label stands for a Mac that now shares a folder;
        // after settling, the subtitle must be hidden.
        h.store().setLocal(sharedMac({{QStringLiteral("scope-1"), QStringLiteral("Projects")}}));
        h.settle();
        QVERIFY(!isShown(step->scaffold()->subtitleText()));
        // The snapshot is taken after the subtitle has gone, so it pictures the step with its
        // first folder.
        h.snapshot(QStringLiteral("wizard-folders"));

        // Clicking Continue moves the store on to providers and marks folders as completed.
        click(step->scaffold()->primaryButton());
        QCOMPARE(h.store().step(), SetupStep::providers);
        QVERIFY(h.store().completed().contains(SetupStep::folders));
    }

    // Each row gives one provider per health string. The title is "Continue" once at least one
    // health is "ready", and "Continue anyway" when none are installed or none are ready.
    void providersPrimaryTitle_data() {
        QTest::addColumn<QStringList>("healths");
        QTest::addColumn<QString>("title");
        QTest::addRow("none installed") << QStringList() << QStringLiteral("Continue anyway");
        QTest::addRow("none ready") << QStringList{QStringLiteral("signed_out"),
                                                   QStringLiteral("unavailable")}
                                    << QStringLiteral("Continue anyway");
        QTest::addRow("one ready") << QStringList{QStringLiteral("ready"), QStringLiteral("signed_out")}
                                   << QStringLiteral("Continue");
        QTest::addRow("two ready") << QStringList{QStringLiteral("ready"), QStringLiteral("ready")}
                                   << QStringLiteral("Continue");
    }
    void providersPrimaryTitle() {
        QFETCH(QStringList, healths);
        QFETCH(QString, title);
        ScreenHarness h;
        arriveAt(h, SetupStep::providers);
        std::vector<ProviderInstallation> providers;
        // Ids and labels carry the row index, so two healths give install-0 and install-1, two
        // distinct installations.
        for (qsizetype i = 0; i < healths.size(); ++i) {
            providers.push_back(provider(QStringLiteral("install-%1").arg(i), QStringLiteral("claude"),
                                         QStringLiteral("Claude Code %1").arg(i), healths[i]));
        }
        // Providers are set before the step exists, and the title is checked right after showing
        // with no settle in between.
        h.store().setProviders(providers);
        auto* step = new ProvidersStep(h.store());
        h.show(step);
        QCOMPARE(step->primaryButton()->title(), title);
        // The step never blocks on providers.
        QVERIFY(step->primaryButton()->isEnabled());
        // Whatever the title, the click moves the store to stayAvailable.
        click(step->primaryButton());
        QCOMPARE(h.store().step(), SetupStep::stayAvailable);
    }

    // Here the step is shown with no providers and one ready provider arrives later. After
    // settling the title must have switched, so it follows store changes and not only the state at
    // construction.
    void primaryTitleFollowsTheFirstReadyProvider() {
        ScreenHarness h;
        arriveAt(h, SetupStep::providers);
        auto* step = new ProvidersStep(h.store());
        h.show(step);
        QCOMPARE(step->primaryButton()->title(), QStringLiteral("Continue anyway"));
        h.store().setProviders({provider(QStringLiteral("install-1"), QStringLiteral("claude"),
                                         QStringLiteral("Claude Code"), QStringLiteral("ready"))});
        h.settle();
        QCOMPARE(step->primaryButton()->title(), QStringLiteral("Continue"));
    }

    // Busy and enabled depend on whether refreshProviders is among the store's activities, and in
    // each of the three states checked they are opposite.
    void checkAgainBusyOnlyWhileRechecking() {
        ScreenHarness h;
        arriveAt(h, SetupStep::providers);
        auto* step = new ProvidersStep(h.store());
        h.show(step);
        VTButton* check = step->checkAgainButton();
        QVERIFY(isShown(check));
        QCOMPARE(check->title(), QStringLiteral("Check again"));
        QCOMPARE(check->symbol(), QStringLiteral("arrow.clockwise"));
        QVERIFY(check->isEnabled());
        QVERIFY(!check->isBusy());

        // The activity is set directly, without a click, which shows the busy state comes from the
        // store.
        h.store().setActivities({StoreActivity::refreshProviders});
        h.settle();
        QVERIFY(check->isBusy());
        QVERIFY(!check->isEnabled());

        h.store().setActivities({});
        h.settle();
        QVERIFY(!check->isBusy());
        QVERIFY(check->isEnabled());
    }

    // With no providers listed, the click still sends requests, but only GETs: no installation is
    // asked to refresh.
    void checkAgainWithNothingListedOnlyReloads() {
        ScreenHarness h;
        arriveAt(h, SetupStep::providers);
        auto* step = new ProvidersStep(h.store());
        h.show(step);
        // The request count before the click marks where this click's requests begin in the
        // transport's log.
        const std::size_t before = h.fixture.transport().requests().size();
        click(step->checkAgainButton());
        // Checked right after the click and before settling: in this case the button never turns
        // busy.
        QVERIFY(!step->checkAgainButton()->isBusy());
        h.settle();
        const auto& requests = h.fixture.transport().requests();
        // At least one request must follow the click, proving the reload happened.
        QVERIFY(requests.size() > before);
        for (std::size_t i = before; i < requests.size(); ++i) {
            // A plain reload: nothing is asked to re-check.
            QCOMPARE(requests[i].method, QStringLiteral("GET"));
        }
        QVERIFY(!step->checkAgainButton()->isBusy());
    }

    // With two installations the click sends one POST per installation to its refresh path, in
    // listing order, whatever each one's health (signed_out and ready here).
    void checkAgainAsksForEveryInstallation() {
        ScreenHarness h;
        arriveAt(h, SetupStep::providers);
        h.store().setProviders({provider(QStringLiteral("install-1"), QStringLiteral("claude"),
                                         QStringLiteral("Claude Code"), QStringLiteral("signed_out")),
                                provider(QStringLiteral("install-2"), QStringLiteral("codex"),
                                         QStringLiteral("Codex"), QStringLiteral("ready"))});
        auto* step = new ProvidersStep(h.store());
        h.show(step);
        const std::size_t before = h.fixture.transport().requests().size();
        click(step->checkAgainButton());
        h.settle();
        QStringList posted;
        const auto& requests = h.fixture.transport().requests();
        // Only POSTs sent after `before` are collected, so any GET reloads in between are ignored.
        for (std::size_t i = before; i < requests.size(); ++i) {
            if (requests[i].method == QStringLiteral("POST")) {
                posted.append(requests[i].url.path());
            }
        }
        QCOMPARE(posted, (QStringList{QStringLiteral("/v1/provider-installations/install-1/refresh"),
                                      QStringLiteral("/v1/provider-installations/install-2/refresh")}));
        // Whatever the answers, the button comes back once the store is done.
        QVERIFY(!step->checkAgainButton()->isBusy());
        QVERIFY(step->checkAgainButton()->isEnabled());
    }

    // Steps pass through int columns and are turned back with SetupStep(...).
    void backTargets_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addRow("folders") << int(SetupStep::folders) << int(SetupStep::thisMac);
        QTest::addRow("providers") << int(SetupStep::providers) << int(SetupStep::folders);
    }
    void backTargets() {
        QFETCH(int, from);
        QFETCH(int, to);
        ScreenHarness h;
        arriveAt(h, SetupStep(from));
        // The cast to QWidget* gives both arms of the conditional the same type.
        QWidget* step = SetupStep(from) == SetupStep::folders
                            ? static_cast<QWidget*>(new FoldersStep(h.store()))
                            : new ProvidersStep(h.store());
        h.show(step);
        click(button(step, QStringLiteral("Back")));
        QCOMPARE(h.store().step(), SetupStep(to));
    }

    // A sign-in under way: the card's code and its controls, then the row's "Cancel sign-in", then
    // the next row and the footer, in that order with Tab (the rows come after the footer is made).
    void signInCardTabOrder() {
        ScreenHarness h;
        arriveAt(h, SetupStep::providers);
        // Requests never get an answer, so what the step shows comes only from setProviders and
        // setOps below, and no reply overwrites it.
        h.fixture.transport().hang();
        const ProviderInstallation codex =
            provider(QStringLiteral("install-2"), QStringLiteral("codex"), QStringLiteral("Codex"), QStringLiteral("ready"));
        // The whole WizardView is shown, not the step alone, so Tab runs through the window's full
        // focus chain, footer included.
        auto* view = new WizardView(h.store());
        h.show(view);
        QWidget* step = view->findChild<ProvidersStep*>();
        QVERIFY(step);
        // A second, uninstalled provider follows Codex, giving the next row that the tab order
        // should reach after "Cancel sign-in".
        h.store().setProviders({codex, provider(QStringLiteral("install-3"), QStringLiteral("gemini"),
                                                QStringLiteral("Gemini CLI"), QStringLiteral("not_installed"))});
        // An expired auth state with reauth supported and a device-code challenge for the Codex
        // installation is what puts the sign-in card, with its code, on that row.
        ProviderAuthView auth;
        auth.machineId = codex.machineId;
        auth.providerInstallationId = codex.id;
        auth.providerId = codex.providerId;
        auth.displayLabel = codex.displayLabel;
        auth.state.status = QStringLiteral("expired");
        auth.reauthSupported = true;
        ProviderAuthChallenge challenge;
        challenge.kind = QStringLiteral("device_code");
        challenge.userCode = QStringLiteral("WX-7Q");
        challenge.verificationUri = QStringLiteral("https://accounts.example.com/device");
        challenge.expiresAt = QStringLiteral("2030-01-01T00:00:00Z");
        auth.challenge = challenge;
        MachineOpsView ops;
        ops.providers = {auth};
        h.store().setOps(ops);
        h.settle();
        QWidget* copy = nullptr;
        // Several copy buttons may exist; the last one shown is the one used.
        for (QWidget* candidate : step->findChildren<QWidget*>(QStringLiteral("copyCodeButton"))) {
            if (isShown(candidate)) copy = candidate;
        }
        QVERIFY(copy);
        // Keyboard focus and Tab need an active window; the wait fails the test if activation
        // never happens.
        h.window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(h.window()));
        copy->setFocus(Qt::TabFocusReason);
        QStringList stops;
        // Each of eight Tab presses records the accessible name of the new focus, or "(nothing)"
        // if no widget has focus.
        for (int i = 0; i < 8; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* focus = QApplication::focusWidget();
            stops << (focus ? focus->accessibleName() : QStringLiteral("(nothing)"));
        }
        const qsizetype cancel = stops.indexOf(QStringLiteral("Cancel sign-in to Codex"));
        const qsizetype back = stops.indexOf(QStringLiteral("Back"));
        // "Cancel sign-in to Codex" must come before "Back". On failure the message shows the
        // whole route joined with arrows.
        QVERIFY2(cancel >= 0 && back >= 0 && cancel < back, qPrintable(stops.join(QStringLiteral(" → "))));
        // The stop just before "Cancel sign-in" must be "Open sign-in page", so the card's own
        // controls come first.
        QCOMPARE(stops.at(cancel - 1), QStringLiteral("Open sign-in page"));
    }

    // Three pictures of one step: the providers as listed, then while checking, then with an
    // error.
    void providersSnapshot() {
        ScreenHarness h;
        arriveAt(h, SetupStep::providers);
        h.store().setProviders({provider(QStringLiteral("install-1"), QStringLiteral("claude"),
                                         QStringLiteral("Claude Code"), QStringLiteral("ready")),
                                provider(QStringLiteral("install-2"), QStringLiteral("codex"),
                                         QStringLiteral("Codex"), QStringLiteral("auth_required"))});
        // The panel's reload on showing stays in flight: the list is the one the store holds.
        h.fixture.transport().hang();
        h.show(new ProvidersStep(h.store()));
        h.snapshot(QStringLiteral("wizard-providers"));
        // Setting the activity alone is enough for the checking picture.
        h.store().setActivities({StoreActivity::refreshProviders});
        h.settle();
        h.snapshot(QStringLiteral("wizard-providers-checking"));
        // Activities are cleared before the error is set, so the error picture does not also show
        // the busy state.
        h.store().setActivities({});
        ErrorCopy failure;
        failure.title = QStringLiteral("Couldn't check your providers.");
        failure.body = QStringLiteral("This Mac didn't answer in time. Make sure it's awake, plugged in and "
                                      "online, and that Veltrune is running on it, then "
                                      "check again.");
        failure.code = QStringLiteral("provider_refresh_timeout");
        // The error is stored under the providers area, the key setErrors pairs it with.
        h.store().setErrors({{StoreArea::providers, failure}});
        h.settle();
        h.snapshot(QStringLiteral("wizard-providers-error"));
    }
};

QTEST_MAIN(FoldersAndProvidersStepsTest)
#include "tst_FoldersAndProvidersSteps.moc"
