#include "hosted/local/ProcessAgentControl.h"
#include "tests/support/LoopbackHTTPServer.h"
#include "tests/support/ScriptedAgentHome.h"
#include "tests/support/StoreFixture.h"
#include "tests/support/TaskRunner.h"

#include <QTest>

using namespace veltrune;
using namespace veltrune::test;

// Connecting over the real transport and the real agent control, with a scripted agent program.
class ConnectOverLoopbackTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void replacesAStaleEnrollment();
};

void ConnectOverLoopbackTest::replacesAStaleEnrollment() {
    ScriptedAgentHome home;
    QVERIFY(home.isValid());
    // Enrolled as a machine the account no longer lists.
    home.answer(QStringLiteral("status"),
                {0,
                 "{\"installed\":true,\"loaded\":true,\"enrolled\":true,\"connectivity\":\"online\",\"browseAll\":false,"
                 "\"scopes\":[],\"machineId\":\"m-old\",\"ownerId\":\"user-1\"}\n",
                 {}});
    home.answer(QStringLiteral("stop"),
                {0,
                 "{\"installed\":true,\"loaded\":false,\"enrolled\":true,\"connectivity\":\"online\",\"browseAll\":false,"
                 "\"scopes\":[],\"machineId\":\"m-old\",\"ownerId\":\"user-1\"}\n",
                 {}});
    home.answer(QStringLiteral("enroll"),
                {0,
                 "starting\n{\"installed\":true,\"loaded\":true,\"enrolled\":true,\"connectivity\":\"online\","
                 "\"browseAll\":false,\"scopes\":[],\"machineId\":\"m-new\",\"ownerId\":\"user-1\"}\n",
                 {}});
    home.answerSystemctl(QStringLiteral("show"), {0, "ActiveState=active\nLoadState=loaded\n", {}});

    LoopbackHTTPServer server;
    server.answerOnce("/v1/machines", 200,
                      "[{\"id\":\"m-old\",\"name\":\"Studio\",\"platform\":\"macos\",\"revision\":\"r1\","
                      "\"availability\":\"removed\"}]",
                      {{"Content-Type", "application/json"}});
    server.answer("/v1/machines", 200,
                  "[{\"id\":\"m-new\",\"name\":\"Studio\",\"platform\":\"macos\",\"revision\":\"r1\","
                  "\"availability\":\"online\"}]",
                  {{"Content-Type", "application/json"}});
    StoreFixture fixture(server);
    fixture.realAgent = home.control();
    fixture.macName = QStringLiteral("Ada's Studio");
    TestStore& store = fixture.store();
    fixture.signIn();

    runTask(store.connectThisMac());
    fixture.settle();

    QCOMPARE(store.enrollment(), EnrollmentState::connected());
    QCOMPARE(store.local()->machineId, std::optional(QStringLiteral("m-new")));
    QVERIFY(store.completed().contains(SetupStep::thisMac));

    const QList<ScriptedAgentHome::Call> calls = home.agentCalls();
    QVERIFY(calls.size() >= 4);
    QCOMPARE(calls.at(0).arguments, QStringList{QStringLiteral("status")});
    QCOMPARE(calls.at(1).arguments, QStringList{QStringLiteral("stop")});
    QCOMPARE(calls.at(2).arguments, QStringList{QStringLiteral("unenroll")});
    QCOMPARE(calls.at(3).arguments, (QStringList{QStringLiteral("enroll"), QStringLiteral("Ada's Studio")}));
    QCOMPARE(calls.at(3).input, QByteArray("{\"accessToken\":\"access-token\"}"));
    for (int i = 0; i < 3; ++i) {
        QVERIFY(calls.at(i).input.isEmpty());
    }

    QVERIFY(!server.received().empty());
    const LoopbackHTTPServer::Request& list = server.received().front();
    QCOMPARE(list.method, QByteArray("GET"));
    QCOMPARE(list.target, QByteArray("/v1/machines"));
    QCOMPARE(list.header("Authorization"), QByteArray("Bearer access-token"));
    QCOMPARE(list.header("Accept"), QByteArray("application/json"));
    QVERIFY(list.header("Idempotency-Key").isEmpty());
    QVERIFY(list.body.isEmpty());
}

QTEST_GUILESS_MAIN(ConnectOverLoopbackTest)
#include "tst_ConnectOverLoopback.moc"
