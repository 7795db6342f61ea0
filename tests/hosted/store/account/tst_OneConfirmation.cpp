#include "tests/hosted/store/account/AccountTesting.h"
#include "tests/support/StoreFixture.h"
#include "tests/support/TaskRunner.h"

#include <QTest>

using namespace veltrune;
using namespace veltrune::test;
using namespace veltrune::test::account;

namespace {

const QString address = QStringLiteral("ada@example.com");
const QString typedPassword = QStringLiteral("correct horse battery");
const QString loginPath = QStringLiteral("/v1/account/login");
const QString token = QStringLiteral("tok-123");

QByteArray notConfirmedYet() { return problemAnswer(403, QStringLiteral("email_verification_required")); }

// Waiting for the confirmation, with the password typed at registration. Connecting this
// computer is kept out of the picture.
TestStore& waiting(StoreFixture& fixture) {
    prepare(fixture);
    TestStore& store = fixture.store();
    store.setEnrollment(EnrollmentState::working());
    store.setAccountStage(AccountStage::confirmEmail(address));
    store.setPassword(typedPassword);
    return store;
}

template <typename T>
using Running = RunningTask<T>;

// Lets every "confirmed" pause end, until the tasks are done.
template <typename... Tasks>
void finish(StoreFixture& fixture, const Tasks&... tasks) {
    for (int turn = 0; turn < 100 && !(tasks.done() && ...); ++turn) {
        fixture.settle();
        fixture.sleep.complete();
    }
    fixture.settle();
}

} // namespace

// The link, a pasted link, the poll and the screen's check when the app becomes active share
// one confirmation attempt at a time: one confirmation signs in once.
class OneConfirmationTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void twoChecksAtOnceSignInOnce();
    void linkDuringAConfirmedAttemptSignsInOnce();
    void linkAfterAnUnconfirmedAttemptAsksAgain();
};

void OneConfirmationTest::twoChecksAtOnceSignInOnce() {
    StoreFixture fixture;
    TestStore& store = waiting(fixture);
    Latch answering;
    fixture.transport().replyWhen(answering, 200, sessionAnswer());

    Running<bool> first(store.checkEmailConfirmation());
    QTest::qWait(1);
    Running<bool> second(store.checkEmailConfirmation());
    fixture.settle();
    answering.open();
    finish(fixture, first, second);

    QVERIFY(first.done() && second.done());
    QCOMPARE(first.outcome->value, std::optional(true));
    QCOMPARE(second.outcome->value, std::optional(true));
    QCOMPARE(requestsTo(fixture.transport(), loginPath).size(), std::size_t(1));
    QCOMPARE(store.user(), std::optional(StoreFixture::defaultUser()));
    QCOMPARE(store.password(), QString());
}

// The activation check signs in while the link's own confirmation is answered: the link waits
// for that sign-in instead of making another.
void OneConfirmationTest::linkDuringAConfirmedAttemptSignsInOnce() {
    StoreFixture fixture;
    TestStore& store = waiting(fixture);
    Latch verifying;
    fixture.transport().replyWhen(verifying, 200, "{}");
    fixture.transport().reply(200, sessionAnswer());

    Running<void> link(store.confirmEmailToken(token));
    QTest::qWait(1);
    Running<bool> check(store.checkEmailConfirmation());
    fixture.settle();
    // The check has signed in and shows the confirmed state for a moment.
    QVERIFY(store.emailConfirmed());
    verifying.open();
    finish(fixture, link, check);

    QVERIFY(link.done() && check.done());
    QCOMPARE(requestsTo(fixture.transport(), loginPath).size(), std::size_t(1));
    QCOMPARE(store.user(), std::optional(StoreFixture::defaultUser()));
    QVERIFY(store.activities().isEmpty());
    QVERIFY(!store.error(StoreArea::account));
}

// An attempt asked before the link confirmed the address is answered "not yet": the link asks
// once more after it, and signs in.
void OneConfirmationTest::linkAfterAnUnconfirmedAttemptAsksAgain() {
    StoreFixture fixture;
    TestStore& store = waiting(fixture);
    Latch answering;
    fixture.transport().replyWhen(answering, 403, notConfirmedYet());
    fixture.transport().reply(200, "{}");
    fixture.transport().reply(200, sessionAnswer());

    Running<bool> check(store.checkEmailConfirmation());
    fixture.settle();
    Running<void> link(store.confirmEmailToken(token));
    fixture.settle();
    // The link waits for the attempt under way.
    QCOMPARE(requestsTo(fixture.transport(), loginPath).size(), std::size_t(1));
    QVERIFY(!link.done());
    answering.open();
    finish(fixture, link, check);

    QVERIFY(link.done() && check.done());
    QCOMPARE(check.outcome->value, std::optional(false));
    QCOMPARE(requestsTo(fixture.transport(), loginPath).size(), std::size_t(2));
    QCOMPARE(store.user(), std::optional(StoreFixture::defaultUser()));
    QVERIFY(store.activities().isEmpty());
}

QTEST_GUILESS_MAIN(OneConfirmationTest)
#include "tst_OneConfirmation.moc"
