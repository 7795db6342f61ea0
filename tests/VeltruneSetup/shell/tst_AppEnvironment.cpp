// The composition root: the test build's overrides and the environment the app builds.
#include "VeltruneSetup/shell/AppEnvironment.h"

#include "hosted/client/HostedAPI.h"
#include "hosted/local/ProcessAgentControl.h"
#include "hosted/local/VeltruneLinks.h"
#include "hosted/local/VeltruneReleaseChannel.h"
#include "hosted/store/MainAppLoginItem.h"
#include "hosted/store/PasskeyAuthenticating.h"
#include "platform/ServiceManager.h"

#include <QRegularExpression>
#include <QTest>

using namespace veltrune;

class AppEnvironmentTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row sets one variable alone and says whether fromEnvironment accepts it. An origin must
    // be http or https, with no path beyond a trailing slash and no user part. The port must be
    // numeric, and the rows reject 0 and 65536. systemctl must be an absolute path, and the
    // manifest URL needs a host.
    void overrides_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("taken");
        QTest::addRow("http origin") << "VELTRUNE_TEST_API_ORIGIN" << "http://127.0.0.1:8123" << true;
        QTest::addRow("https origin, slash") << "VELTRUNE_TEST_API_ORIGIN" << "https://staging.example.test/" << true;
        QTest::addRow("origin with a path") << "VELTRUNE_TEST_API_ORIGIN" << "http://127.0.0.1:8123/v1" << false;
        QTest::addRow("origin with a user") << "VELTRUNE_TEST_API_ORIGIN" << "http://ada@127.0.0.1:8123" << false;
        QTest::addRow("file origin") << "VELTRUNE_TEST_API_ORIGIN" << "file:///tmp" << false;
        QTest::addRow("port") << "VELTRUNE_TEST_AGENT_HEALTH_PORT" << "47931" << true;
        QTest::addRow("port zero") << "VELTRUNE_TEST_AGENT_HEALTH_PORT" << "0" << false;
        QTest::addRow("port too large") << "VELTRUNE_TEST_AGENT_HEALTH_PORT" << "65536" << false;
        QTest::addRow("port text") << "VELTRUNE_TEST_AGENT_HEALTH_PORT" << "http" << false;
        QTest::addRow("systemctl") << "VELTRUNE_TEST_SYSTEMCTL" << "/tmp/home/bin/systemctl" << true;
        QTest::addRow("relative systemctl") << "VELTRUNE_TEST_SYSTEMCTL" << "systemctl" << false;
        QTest::addRow("manifest") << "VELTRUNE_TEST_RELEASE_MANIFEST" << "http://127.0.0.1:8123/downloads/latest.json" << true;
        QTest::addRow("manifest without host") << "VELTRUNE_TEST_RELEASE_MANIFEST" << "http:latest.json" << false;
    }
    // A rejected value must log a warning whose text starts with the variable name and a space.
    // ignoreMessage makes the test fail if that warning never comes. Because only one variable is
    // set per row, "any" checks both that an accepted value lands in a field and that a rejected
    // one leaves every field empty.
    void overrides() {
        QFETCH(QString, name);
        QFETCH(QString, value);
        QFETCH(bool, taken);
        QProcessEnvironment environment;
        environment.insert(name, value);
        if (!taken) {
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^") + name + QStringLiteral(" ")));
        }
        const AppOverrides overrides = AppOverrides::fromEnvironment(environment);
        const bool any = overrides.apiOrigin || overrides.agentHealthPort || overrides.systemctl || overrides.releaseManifest;
        QCOMPARE(any, taken);
    }

    void nothingSetChangesNothing() {
        // An empty environment must yield a default-built AppOverrides, compared field by field
        // through the type's equality.
        QCOMPARE(AppOverrides::fromEnvironment(QProcessEnvironment()), AppOverrides{});
    }

    // build() applies no overrides. The API origin comes from VeltruneLinks, the agent's health
    // port is expected to be 4793, the service manager uses its default program, and the manifest
    // is the channel's latest URL. The defaults object must be the very same pointer in
    // built.apiDefaults and in the environment.
    void theAppsEnvironment() {
        const AppEnvironment::Built built = AppEnvironment::build();
        const Environment& environment = built.environment;
        QCOMPARE(environment.api->origin(), VeltruneLinks::apiOrigin());
        // One defaults object, shared by the hosted client and the store.
        QVERIFY(environment.defaults);
        QCOMPARE(built.apiDefaults.get(), environment.defaults.get());
        auto* agent = dynamic_cast<ProcessAgentControl*>(environment.agent.get());
        QVERIFY(agent);
        QCOMPARE(agent->healthURL().port(), 4793);
        QCOMPARE(agent->serviceManager().program(), ServiceManager::defaultProgram());
        // Passkeys report unavailable in the built environment.
        QVERIFY(!environment.passkeys->isAvailable());
        QVERIFY(dynamic_cast<MainAppLoginItem*>(environment.loginItem.get()));
        // The release channel has a transport of its own.
        auto* releases = dynamic_cast<VeltruneReleaseChannel*>(environment.releases.get());
        QVERIFY(releases);
        QVERIFY(releases->transport());
        QVERIFY(built.apiTransport);
        // Both sides are cast to const void* so pointers of unrelated types can be compared. The
        // release channel's transport must be a different object from the API transport.
        QVERIFY(static_cast<const void*>(releases->transport().get()) != static_cast<const void*>(built.apiTransport));
        QCOMPARE(releases->manifestURL(), VeltruneReleaseChannel::latestURL());
        QVERIFY(environment.runtime);
        QVERIFY(environment.terminal);
        QVERIFY(environment.autoPoll);
        QVERIFY(!environment.macName.isEmpty());
        QVERIFY(!environment.appVersion.isEmpty());
    }

    // make() takes overrides directly and skips environment parsing. Each override must reach its
    // consumer: the API origin, the agent's health port and service-manager program, and the
    // release manifest URL.
    void theTestBuildsEnvironment() {
        AppOverrides overrides;
        overrides.apiOrigin = QUrl(QStringLiteral("http://127.0.0.1:8123"));
        overrides.agentHealthPort = 47931;
        overrides.systemctl = QStringLiteral("/tmp/home/bin/systemctl");
        overrides.releaseManifest = QUrl(QStringLiteral("http://127.0.0.1:8123/downloads/latest.json"));
        const Environment environment = AppEnvironment::make(overrides);
        QCOMPARE(environment.api->origin(), *overrides.apiOrigin);
        auto* agent = dynamic_cast<ProcessAgentControl*>(environment.agent.get());
        QCOMPARE(agent->healthURL().port(), 47931);
        QCOMPARE(agent->serviceManager().program(), *overrides.systemctl);
        QCOMPARE(dynamic_cast<VeltruneReleaseChannel*>(environment.releases.get())->manifestURL(), *overrides.releaseManifest);
    }

};

QTEST_MAIN(AppEnvironmentTest)
#include "tst_AppEnvironment.moc"
