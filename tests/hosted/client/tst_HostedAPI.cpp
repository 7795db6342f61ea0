/*
 * Exercises HostedAPI through HostedAPIFixture: a FakeTransport scripted with queued replies, an
 * in-memory vault whose loads and saves can be made to fail, an in-memory key-value store and a
 * manual clock. Each test plants a session in the vault and loads it with restore. It then drives
 * currentAccessToken or send and checks what reached the transport, what the vault and store hold,
 * and which session changes were reported. The groups cover restoring and replacing the session,
 * token renewal with its persisted operation key and one shared renewal, the 401 retry, step-up
 * confirmation, request building and error classification.
 */
#include "tests/hosted/client/HostedAPIFixture.h"

#include "hosted/client/Cancelled.h"
#include "hosted/client/Sleep.h"
#include "hosted/client/TransportError.h"
#include "hosted/json/JSONDecoding.h"

#include <QRegularExpression>
#include <QtTest>

using namespace veltrune;
using namespace veltrune::test;

// Lets HostedError values travel through the QFETCH columns of transportFailuresAreClassified.
Q_DECLARE_METATYPE(veltrune::HostedError)

namespace {

// Path of the renewal endpoint; requestsTo filters recorded requests by it to count renewals.
const QString refreshPath = QStringLiteral("/v1/account/refresh");
// Two hours after the clock's start, so a session with this expiry stays outside the renewal
// window for the rest of a test.
const QString newSessionExpiry = QStringLiteral("2025-01-01T02:00:00Z");

// A successful renewal body; its tokens, new-access and new-refresh, tell a renewed session apart
// from the planted old-access one.
QByteArray renewedJSON() { return sessionJSON(QStringLiteral("new-access"), QStringLiteral("new-refresh"), newSessionExpiry); }

// Reads the operationKey field from the JSON body of a recorded renewal, so tests can compare the
// keys of separate attempts.
QString operationKeyOf(const URLRequest& request) {
    return decoding::required<QString>(decoding::parse(request.body.value_or(QByteArray())), "operationKey");
}

// A transport whose answer arrives after a short wait whatever the token says: the answer
// of a renewal that was already on its way back when the session was forgotten.
class LateAnswerTransport : public HTTPTransport {
public:
    // Ignores the token and always answers 200 with the stored body after a short sleep, so any
    // cancellation has to be honoured by the client itself.
    QCoro::Task<Result> send(URLRequest request, CancelToken) override {
        // Counts sends, so a test can show the renewal went out once.
        ++sent;
        // The body is copied before the suspension point, so the answer is the one stored when the
        // send began.
        const QByteArray body = answer;
        co_await veltrune::sleep(0.01);
        co_return Result{body, HTTPURLResponse{200, request.url, {}}};
    }
    QByteArray answer;
    int sent = 0;
};

} // namespace

class HostedAPITest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // --- session ---

    void restoreLoadsTheSavedSessionSilently() {
        HostedAPIFixture f;
        f.vault->session = session(QStringLiteral("a"), QStringLiteral("r"), QStringLiteral("2025-01-01T01:00:00Z"));
        // restore hands back the vault's session and installs it, but it reports no session
        // change, as the empty list shows.
        QCOMPARE(f.api->restore(), f.vault->session);
        QCOMPARE(f.api->session(), f.vault->session);
        QVERIFY(f.changes.empty());
    }

    void restoreFailureLeavesTheSessionAlone() {
        HostedAPIFixture f;
        f.vault->session = session(QStringLiteral("a"), QStringLiteral("r"), QStringLiteral("2025-01-01T01:00:00Z"));
        f.vault->failLoad = true;
        // A vault read failure comes out as KeychainError, and the client stays without a session
        // instead of keeping the one it could not read.
        QVERIFY_THROWS_EXCEPTION(KeychainError, f.api->restore());
        QVERIFY(!f.api->session());
    }

    void adoptSavesThenTells() {
        HostedAPIFixture f;
        // A pending renewal key is planted so the test can see adopt remove it.
        f.defaults->setText(QStringLiteral("pending"), HostedAPI::refreshOperationKey);
        const HostedSession adopted = session(QStringLiteral("a"), QStringLiteral("r"), newSessionExpiry);
        // This handler replaces the fixture's recorder, so that it can check the state at the
        // moment it is called.
        f.api->onSessionChange = [&f, adopted](const std::optional<HostedSession>& changed) {
            // Told after the session is in place and saved.
            QCOMPARE(f.api->session(), std::optional(adopted));
            QCOMPARE(f.vault->session, std::optional(adopted));
            f.changes.push_back(changed);
        };
        f.api->adopt(adopted);
        QCOMPARE(f.changes, (std::vector<std::optional<HostedSession>>{adopted}));
        // Adopting a session drops any pending renewal key.
        QVERIFY(!f.defaults->text(HostedAPI::refreshOperationKey));
    }

    void vaultFailureChangesNothing_data() {
        // The same vault-failure checks run for adopt and for forget.
        QTest::addColumn<bool>("adopting");
        QTest::addRow("adopt") << true;
        QTest::addRow("forget") << false;
    }
    void vaultFailureChangesNothing() {
        QFETCH(bool, adopting);
        HostedAPIFixture f;
        f.signIn();
        const auto before = f.api->session();
        f.defaults->setText(QStringLiteral("pending"), HostedAPI::refreshOperationKey);
        // With saves failing, both calls must throw before touching the in-memory session, the
        // pending key or the change list.
        f.vault->failSave = true;
        if (adopting) {
            QVERIFY_THROWS_EXCEPTION(KeychainError, f.api->adopt(session(QStringLiteral("x"), QStringLiteral("y"), newSessionExpiry)));
        } else {
            QVERIFY_THROWS_EXCEPTION(KeychainError, f.api->forget());
        }
        QCOMPARE(f.api->session(), before);
        // The pending key survives the failed call, so a later renewal can still reuse it.
        QCOMPARE(f.defaults->text(HostedAPI::refreshOperationKey), std::optional(QStringLiteral("pending")));
        QVERIFY(f.changes.empty());
    }

    void forgetDeletesAndTells() {
        HostedAPIFixture f;
        f.signIn();
        f.defaults->setText(QStringLiteral("pending"), HostedAPI::refreshOperationKey);
        // forget clears the session in memory and in the vault, drops the pending renewal key and
        // reports one change with no session.
        f.api->forget();
        QVERIFY(!f.api->session());
        QVERIFY(!f.vault->session);
        QVERIFY(!f.defaults->text(HostedAPI::refreshOperationKey));
        QCOMPARE(f.changes, (std::vector<std::optional<HostedSession>>{std::nullopt}));
    }

    // --- tokens ---

    void renewalWindow_data() {
        QTest::addColumn<QString>("expiresAt");
        QTest::addColumn<bool>("renews");
        // Expiries are measured from the clock's start at 00:00:00Z. 61 s and 60.001 s left keep
        // the token, while exactly 60 s left renews, so the 60 s margin includes its boundary.
        QTest::addRow("61 s left") << QStringLiteral("2025-01-01T00:01:01Z") << false;
        QTest::addRow("60.001 s left") << QStringLiteral("2025-01-01T00:01:00.001Z") << false;
        QTest::addRow("exactly 60 s left") << QStringLiteral("2025-01-01T00:01:00Z") << true;
        QTest::addRow("59 s left") << QStringLiteral("2025-01-01T00:00:59Z") << true;
        QTest::addRow("expired") << QStringLiteral("2024-12-31T00:00:00Z") << true;
        // 01:01:01+01:00 is 00:01:01Z, 61 s away, so offsets are converted before the comparison
        // and the token is kept.
        QTest::addRow("offset form, 61 s left") << QStringLiteral("2025-01-01T01:01:01+01:00") << false;
        // An expiry that does not parse, or is empty, counts as due and leads to a renewal.
        QTest::addRow("not ISO-8601") << QStringLiteral("tomorrow") << true;
        QTest::addRow("empty") << QString() << true;
    }
    void renewalWindow() {
        QFETCH(QString, expiresAt);
        QFETCH(bool, renews);
        HostedAPIFixture f;
        f.vault->session = session(QStringLiteral("old-access"), QStringLiteral("old-refresh"), expiresAt);
        f.api->restore();
        if (renews) {
            // A reply is queued only when a renewal is expected; an unexpected send would find the
            // queue empty and fail.
            f.transport->reply(200, renewedJSON());
        }
        const QString expected = renews ? QStringLiteral("new-access") : QStringLiteral("old-access");
        // Without a renewal the planted token comes back; with one, the new token from renewedJSON
        // comes back.
        QCOMPARE(runTask(f.api->currentAccessToken()), expected);
        // Asking again gives the same token (the renewed one is good for two hours).
        QCOMPARE(runTask(f.api->currentAccessToken()), expected);
        QCOMPARE(f.api->session()->accessToken, expected);
        // One renewal at most across both calls, because the renewed expiry is two hours out and
        // outside the window.
        QCOMPARE(f.transport->requests().size(), std::size_t(renews ? 1 : 0));
    }

    void noSessionIsSignedOut() {
        HostedAPIFixture f;
        // Without a session, both the token request and an authenticated send fail as signedOut
        // before anything is sent.
        QCOMPARE(failureOf(f.api->currentAccessToken()), HostedError::signedOut());
        QCOMPARE(failureOf(f.get(QStringLiteral("/v1/machines"))), HostedError::signedOut());
        QVERIFY(f.transport->requests().empty());
    }

    void renewalRequestAndOutcome() {
        HostedAPIFixture f;
        f.signInExpired();
        f.transport->reply(200, renewedJSON());
        QCOMPARE(runTask(f.api->currentAccessToken()), QStringLiteral("new-access"));

        const URLRequest& sent = f.transport->requests().at(0);
        // The renewal is a POST with a 20 s timeout and no Authorization header; the refresh token
        // travels in the body.
        QCOMPARE(sent.method, QStringLiteral("POST"));
        QCOMPARE(sent.url, QUrl(QStringLiteral("https://api.example.com/v1/account/refresh")));
        QCOMPARE(sent.timeoutInterval, 20.0);
        QVERIFY(!sent.headers.value("Authorization"));
        const QString key = operationKeyOf(sent);
        // The generated operation key must be a lowercase UUID in the 8-4-4-4-12 hex form.
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"))
                    .match(key)
                    .hasMatch());
        // The body is compared byte for byte: exactly two fields, with the keys in sorted order as
        // requestShape also shows.
        QCOMPARE(*sent.body, QByteArray("{\"operationKey\":\"" + key.toUtf8() + "\",\"refreshToken\":\"old-refresh\"}"));

        // The expected session is the renewal body decoded the same way the client decodes it.
        const HostedSession renewed = HostedSession::decode(decoding::parse(renewedJSON()));
        QCOMPARE(f.api->session(), std::optional(renewed));
        QCOMPARE(f.vault->session, std::optional(renewed));
        QCOMPARE(f.changes, (std::vector<std::optional<HostedSession>>{renewed}));
        // A successful renewal removes the persisted operation key.
        QVERIFY(!f.defaults->text(HostedAPI::refreshOperationKey));
    }

    void concurrentCallersShareOneRenewal() {
        HostedAPIFixture f;
        f.signInExpired();
        // The renewal answer is delayed by 0.02, so the second get starts while the first still
        // waits on it.
        f.transport->reply(200, renewedJSON(), {}, 0.02);
        f.transport->reply(200, "{}");
        f.transport->reply(200, "{}");
        // Both calls are started before either is awaited, so both find the same expired session.
        auto first = f.get(QStringLiteral("/v1/a"));
        auto second = f.get(QStringLiteral("/v1/b"));
        runTask(std::move(first));
        runTask(std::move(second));

        // One renewal serves both callers, and each then sends its own request once with the
        // renewed token.
        QCOMPARE(f.requestsTo(refreshPath).size(), std::size_t(1));
        for (const QString& path : {QStringLiteral("/v1/a"), QStringLiteral("/v1/b")}) {
            QCOMPARE(f.requestsTo(path).size(), std::size_t(1));
            QCOMPARE(f.requestsTo(path).front().headers.value("Authorization"), std::optional(QByteArray("Bearer new-access")));
        }
        // The single renewal is reported once.
        QCOMPARE(f.changes.size(), std::size_t(1));
    }

    void concurrentCallersShareOneFailure() {
        HostedAPIFixture f;
        f.signInExpired();
        // The only renewal fails after a delay, and both waiters receive its error mapped to
        // unreachable.
        f.transport->fail(TransportError(QNetworkReply::HostNotFoundError, QStringLiteral("no host")), 0.02);
        auto first = f.api->currentAccessToken();
        auto second = f.api->currentAccessToken();
        QCOMPARE(failureOf(std::move(first)), HostedError::unreachable());
        QCOMPARE(failureOf(std::move(second)), HostedError::unreachable());
        // The two callers caused one request between them.
        QCOMPARE(f.transport->requests().size(), std::size_t(1));
        // The next caller starts a renewal of its own.
        f.transport->reply(200, renewedJSON());
        QCOMPARE(runTask(f.api->currentAccessToken()), QStringLiteral("new-access"));
    }

    void failedRenewalKeepsItsOperationKey() {
        HostedAPIFixture f;
        f.signInExpired();
        // A temporary network failure maps to offline. The old session stays, and the key that was
        // sent is kept in the store.
        f.transport->fail(TransportError(QNetworkReply::TemporaryNetworkFailureError, QStringLiteral("offline")));
        QCOMPARE(failureOf(f.api->currentAccessToken()), HostedError::offline());
        const QString key = operationKeyOf(f.transport->requests().at(0));
        QCOMPARE(f.defaults->text(HostedAPI::refreshOperationKey), std::optional(key));
        QCOMPARE(f.api->session()->accessToken, QStringLiteral("old-access"));

        // A 503 with a non-JSON body becomes server_error, and this second attempt sends the same
        // key as the first.
        f.transport->reply(503, "<html>busy</html>");
        QCOMPARE(failureOf(f.api->currentAccessToken())->code(), std::optional(QStringLiteral("server_error")));
        QCOMPARE(operationKeyOf(f.transport->requests().at(1)), key);

        // The key is reused until a renewal succeeds, and only then is it removed from the store.
        f.transport->reply(200, renewedJSON());
        QCOMPARE(runTask(f.api->currentAccessToken()), QStringLiteral("new-access"));
        QCOMPARE(operationKeyOf(f.transport->requests().at(2)), key);
        QVERIFY(!f.defaults->text(HostedAPI::refreshOperationKey));
    }

    void operationKeySurvivesARestart() {
        HostedAPIFixture f;
        f.signInExpired();
        // A key already in the store, as left by an earlier run, is sent instead of a newly
        // generated one.
        f.defaults->setText(QStringLiteral("0f5e0c1a-8a0e-4c55-9d8e-3f1f5a6b7c8d"), HostedAPI::refreshOperationKey);
        f.transport->reply(200, renewedJSON());
        runTask(f.api->currentAccessToken());
        QCOMPARE(operationKeyOf(f.transport->requests().at(0)), QStringLiteral("0f5e0c1a-8a0e-4c55-9d8e-3f1f5a6b7c8d"));
    }

    void refusedRenewalSignsOut_data() {
        QTest::addColumn<QByteArray>("body");
        // Any 401 from the renewal signs out, whatever its code and even with an empty body.
        QTest::addRow("authentication_required") << problemJSON("authentication_required");
        QTest::addRow("another code") << problemJSON("refresh_token_reused");
        QTest::addRow("no envelope") << QByteArray();
    }
    void refusedRenewalSignsOut() {
        QFETCH(QByteArray, body);
        HostedAPIFixture f;
        f.signInExpired();
        f.transport->reply(401, body);
        // The get fails as signedOut after the single renewal attempt, and the get itself is never
        // sent.
        QCOMPARE(failureOf(f.get(QStringLiteral("/v1/machines"))), HostedError::signedOut());
        QVERIFY(!f.api->session());
        QVERIFY(!f.vault->session);
        QCOMPARE(f.changes, (std::vector<std::optional<HostedSession>>{std::nullopt}));
        QVERIFY(!f.defaults->text(HostedAPI::refreshOperationKey));
        // The one recorded request is the refused renewal.
        QCOMPARE(f.transport->requests().size(), std::size_t(1));
    }

    // The vault refuses to delete the dead session: it is abandoned, so neither this run nor
    // the next launch brings it back.
    void refusedSessionIsAbandonedWhenTheVaultFails_data() {
        // The two rows reach a dead session by different routes: a refused renewal, or a renewed
        // token that the server refuses on the repeat.
        QTest::addColumn<bool>("renewalRefused");
        QTest::addRow("renewal refused") << true;
        QTest::addRow("renewed token refused") << false;
    }
    void refusedSessionIsAbandonedWhenTheVaultFails() {
        QFETCH(bool, renewalRefused);
        HostedAPIFixture f;
        if (renewalRefused) {
            f.signInExpired();
            // Saves fail from the start, so deleting the refused session cannot succeed.
            f.vault->failSave = true;
            f.transport->reply(401, problemJSON("authentication_required"));
            QCOMPARE(failureOf(f.api->currentAccessToken()), HostedError::signedOut());
        } else {
            // The first token is still valid, so the renewal here comes only from the 401 on the
            // get.
            f.signIn();
            f.transport->reply(401, problemJSON("authentication_required"));
            f.transport->reply(200, renewedJSON());
            f.transport->reply(401, problemJSON("authentication_required"));
            // The renewal saves; only the delete afterwards is refused.
            f.api->onSessionChange = [&f](const std::optional<HostedSession>& changed) {
                f.changes.push_back(changed);
                // Reporting the renewed session turns saves off, so the delete that follows is
                // refused. Reporting the sign-out turns them back on.
                f.vault->failSave = changed.has_value();
            };
            QCOMPARE(failureOf(f.get(QStringLiteral("/v1/machines"))), HostedError::signedOut());
        }
        QVERIFY(!f.api->session());
        QVERIFY(!f.changes.empty());
        QCOMPARE(f.changes.back(), std::optional<HostedSession>());
        // The client has no session and reported none, yet the vault still holds the dead one.
        QVERIFY(f.vault->session);
        QVERIFY(f.defaults->flag(HostedAPI::abandonedSessionKey));
        // The abandoned flag makes restore yield no session even though the vault still has one.
        QVERIFY(!f.api->restore());
    }

    void undecodableRenewalIsInvalid() {
        HostedAPIFixture f;
        f.signInExpired();
        // A renewal body without the required fields is invalidResponse; the old session and the
        // pending key stay, and no change is reported.
        f.transport->reply(200, "{\"accessToken\":\"new\"}");
        QCOMPARE(failureOf(f.api->currentAccessToken()), HostedError::invalidResponse());
        QCOMPARE(f.api->session()->accessToken, QStringLiteral("old-access"));
        QVERIFY(f.defaults->text(HostedAPI::refreshOperationKey));
        QVERIFY(f.changes.empty());
    }

    void renewalVaultFailureKeepsTheOldSession() {
        HostedAPIFixture f;
        f.signInExpired();
        // The renewal answers, but saving it fails.
        f.vault->failSave = true;
        f.transport->reply(200, renewedJSON());
        try {
            runTask(f.api->currentAccessToken());
            QFAIL("the renewal did not fail");
        } catch (const KeychainError& error) {
            // The vault's KeychainError reaches the caller unchanged instead of being mapped to a
            // HostedError.
            QCOMPARE(error, KeychainError::unwritable(-25308));
        }
        // After the failed save the client keeps the old token and the key, so the next renewal
        // can repeat the same operation.
        QCOMPARE(f.api->session()->accessToken, QStringLiteral("old-access"));
        QVERIFY(f.defaults->text(HostedAPI::refreshOperationKey));
        QVERIFY(f.changes.empty());
    }

    void forgetDuringARenewal() {
        HostedAPIFixture f;
        f.signInExpired();
        // The renewal hangs, so both waiters are still pending when forget runs.
        f.transport->hang();
        auto first = f.api->currentAccessToken();
        auto second = f.get(QStringLiteral("/v1/machines"));
        // forget cancels the renewal that is in flight.
        f.api->forget();
        // Both waiters end with cancelled, and any later caller finds no session.
        QCOMPARE(failureOf(std::move(first)), HostedError::cancelled());
        QCOMPARE(failureOf(std::move(second)), HostedError::cancelled());
        QCOMPARE(failureOf(f.api->currentAccessToken()), HostedError::signedOut());
        QVERIFY(!f.vault->session);
        QCOMPARE(f.changes, (std::vector<std::optional<HostedSession>>{std::nullopt}));
        // Only the renewal was ever sent; the get never obtained a token.
        QCOMPARE(f.transport->requests().size(), std::size_t(1));
    }

    void aCancelledWaiterLeavesTheRenewalToOthers() {
        HostedAPIFixture f;
        f.signInExpired();
        f.transport->reply(200, renewedJSON(), {}, 0.02);
        f.transport->reply(200, "{}");
        CancelToken token;
        // This send gets its own token, while the other call has none.
        auto cancelled = f.api->send(QStringLiteral("GET"), QStringLiteral("/v1/a"), {}, std::nullopt, true,
                                     std::nullopt, std::nullopt, true, 20, token);
        auto other = f.get(QStringLiteral("/v1/b"));
        // Cancelling one waiter fails only that waiter; the shared renewal goes on and serves the
        // other.
        token.cancel();
        QCOMPARE(failureOf(std::move(cancelled)), HostedError::cancelled());
        QCOMPARE(runTask(std::move(other)), QByteArray("{}"));
        // The cancelled call never sent its request, yet the renewal completed.
        QVERIFY(f.requestsTo(QStringLiteral("/v1/a")).empty());
        QCOMPARE(f.api->session()->accessToken, QStringLiteral("new-access"));
    }

    void clientGoneDuringARenewal() {
        HostedAPIFixture f;
        f.signInExpired();
        f.transport->hang();
        auto waiting = f.api->currentAccessToken();
        // Destroying the client while the renewal hangs cancels the waiter, and nothing is written
        // to the vault.
        f.api.reset();
        QCOMPARE(failureOf(std::move(waiting)), HostedError::cancelled());
        QCOMPARE(f.vault->saves, 0);
    }

    // The renewed session arrives after the sign-out: it must not sign the user back in.
    void renewalAnsweredAfterForgetKeepsNothing() {
        // A separate client is built here because the answer has to arrive despite cancellation,
        // and FakeTransport cancels its delayed answers.
        auto late = std::make_unique<LateAnswerTransport>();
        LateAnswerTransport* transport = late.get();
        transport->answer = renewedJSON();
        auto vault = std::make_shared<SwitchableVault>();
        auto defaults = std::make_shared<MemoryKeyValueStore>();
        // The expiry lies a year before the clock, so the first token request renews.
        vault->session = session(QStringLiteral("old-access"), QStringLiteral("old-refresh"), QStringLiteral("2024-01-01T00:00:00Z"));
        ManualClock clock;
        HostedAPI api(QUrl(QStringLiteral("https://api.example.com")), std::move(late), vault, defaults, clock.function());
        api.restore();
        std::vector<std::optional<HostedSession>> changes;
        api.onSessionChange = [&changes](const std::optional<HostedSession>& changed) { changes.push_back(changed); };

        auto waiting = api.currentAccessToken();
        // forget runs while the renewal sleeps, and its answer still arrives afterwards.
        api.forget();
        QCOMPARE(failureOf(std::move(waiting)), HostedError::cancelled());
        QCOMPARE(transport->sent, 1);
        QVERIFY(!api.session());
        QVERIFY(!vault->session);
        // The one save is forget's deletion. The late answer is not saved or reported, and it does
        // not restore the key.
        QCOMPARE(vault->saves, 1);
        QVERIFY(!defaults->text(HostedAPI::refreshOperationKey));
        QCOMPARE(changes, (std::vector<std::optional<HostedSession>>{std::nullopt}));
    }

    // A sign-in while the previous session renews: the renewal does not overwrite it.
    void renewalAnsweredAfterAdoptKeepsNothing() {
        HostedAPIFixture f;
        f.signInExpired();
        // The renewal is delayed, so adopt runs while it is still pending.
        f.transport->reply(200, renewedJSON(), {}, 0.02);
        auto waiting = f.api->currentAccessToken();
        const HostedSession adopted = session(QStringLiteral("other"), QStringLiteral("other-refresh"), newSessionExpiry);
        f.api->adopt(adopted);
        // adopt cancels the waiter, and the renewal's answer does not replace the adopted session
        // in memory or in the vault.
        QCOMPARE(failureOf(std::move(waiting)), HostedError::cancelled());
        QCOMPARE(f.api->session(), std::optional(adopted));
        QCOMPARE(f.vault->session, std::optional(adopted));
        // The adopted session expires in two hours, so its token comes back without a renewal.
        QCOMPARE(runTask(f.api->currentAccessToken()), QStringLiteral("other"));
    }

    // --- 401 handling ---

    void unauthorizedAnswers_data() {
        QTest::addColumn<bool>("authenticated");
        QTest::addColumn<QList<int>>("statuses");
        QTest::addColumn<QList<QByteArray>>("bodies");
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<bool>("signedIn");

        const QString api = QStringLiteral("/v1/machines");
        // The replies are consumed in order: the get, then any renewal, then the repeat. The paths
        // column lists the requests expected to be recorded.
        QTest::addRow("renewed and repeated")
            << true << QList<int>{401, 200, 200}
            << QList<QByteArray>{problemJSON("authentication_required"), renewedJSON(), "[]"}
            << QStringList{api, refreshPath, api} << QStringLiteral("ok") << true;
        // The repeat is made only once; its second 401 signs out instead of renewing again.
        QTest::addRow("repeat refused again signs out without a second renewal")
            << true << QList<int>{401, 200, 401}
            << QList<QByteArray>{problemJSON("authentication_required"), renewedJSON(), problemJSON("authentication_required")}
            << QStringList{api, refreshPath, api} << QStringLiteral("signedOut") << false;
        QTest::addRow("renewal refused signs out")
            << true << QList<int>{401, 401}
            << QList<QByteArray>{problemJSON("authentication_required"), problemJSON("invalid_refresh_token")}
            << QStringList{api, refreshPath} << QStringLiteral("signedOut") << false;
        // Only authentication_required leads to a renewal. Any other 401 code surfaces as a
        // problem with status 401, and the session is kept.
        QTest::addRow("another 401 code is a problem")
            << true << QList<int>{401} << QList<QByteArray>{problemJSON("account_locked")} << QStringList{api}
            << QStringLiteral("account_locked") << true;
        // A 401 body that is not a problem envelope gets the code request_failed.
        QTest::addRow("401 without an envelope is a problem")
            << true << QList<int>{401} << QList<QByteArray>{"nope"} << QStringList{api}
            << QStringLiteral("request_failed") << true;
        // For an unauthenticated call even authentication_required is only a problem, with no
        // renewal.
        QTest::addRow("unauthenticated 401 is a problem")
            << false << QList<int>{401} << QList<QByteArray>{problemJSON("authentication_required")}
            << QStringList{api} << QStringLiteral("authentication_required") << true;
    }
    void unauthorizedAnswers() {
        QFETCH(bool, authenticated);
        QFETCH(QList<int>, statuses);
        QFETCH(QList<QByteArray>, bodies);
        QFETCH(QStringList, paths);
        QFETCH(QString, outcome);
        QFETCH(bool, signedIn);

        HostedAPIFixture f;
        // The session is good for an hour, so any renewal here comes from a 401 and not from
        // expiry.
        f.signIn();
        for (qsizetype index = 0; index < statuses.size(); ++index) {
            f.transport->reply(statuses[index], bodies[index]);
        }
        auto task = f.get(QStringLiteral("/v1/machines"), authenticated);
        if (outcome == QStringLiteral("ok")) {
            QCOMPARE(runTask(std::move(task)), QByteArray("[]"));
            QCOMPARE(f.transport->requests().back().headers.value("Authorization"), std::optional(QByteArray("Bearer new-access")));
        } else if (outcome == QStringLiteral("signedOut")) {
            QCOMPARE(failureOf(std::move(task)), HostedError::signedOut());
        } else {
            const auto failure = failureOf(std::move(task));
            QVERIFY(failure);
            QCOMPARE(failure->code(), std::optional(outcome));
            QCOMPARE(failure->status(), std::optional<std::int64_t>(401));
        }
        QStringList sent;
        for (const URLRequest& request : f.transport->requests()) {
            sent << request.url.path();
        }
        QCOMPARE(sent, paths);
        // The client and the vault agree: both keep the session, or both have lost it.
        QCOMPARE(bool(f.api->session()), signedIn);
        QCOMPARE(bool(f.vault->session), signedIn);
        if (!signedIn) {
            QCOMPARE(f.changes.back(), std::optional<HostedSession>());
        }
    }

    // --- step-up ---

    void stepUp_data() {
        QTest::addColumn<bool>("allowStepUp");
        QTest::addColumn<bool>("handler");
        QTest::addColumn<QList<int>>("statuses");
        QTest::addColumn<QList<QByteArray>>("bodies");
        QTest::addColumn<int>("handlerCalls");
        QTest::addColumn<QString>("outcome");

        // A complete step-up demand for machine.remove. The rows vary whether step-up is allowed,
        // whether a handler exists, and how the server and the handler answer.
        const QByteArray required =
            "{\"code\":\"step_up_required\",\"stepUp\":{\"operation\":\"machine.remove\",\"accepted\":[\"passkey\",\"totp\"],"
            "\"windowSeconds\":300,\"elevates\":false}}";
        // The handler's receipt confirms the step-up, and the repeat gets 204 with an empty body.
        QTest::addRow("confirmed and repeated")
            << true << true << QList<int>{403, 204} << QList<QByteArray>{required, QByteArray()} << 1 << QStringLiteral("ok");
        // The repeat is made once; a second demand is returned as a problem without asking the
        // handler again.
        QTest::addRow("second request is a problem")
            << true << true << QList<int>{403, 403} << QList<QByteArray>{required, required} << 1
            << QStringLiteral("step_up_required");
        QTest::addRow("step-up not allowed")
            << false << true << QList<int>{403} << QList<QByteArray>{required} << 0 << QStringLiteral("step_up_required");
        QTest::addRow("no handler")
            << true << false << QList<int>{403} << QList<QByteArray>{required} << 0 << QStringLiteral("step_up_required");
        // A step_up_required code without a stepUp object is returned as the problem it is.
        QTest::addRow("no requirement")
            << true << true << QList<int>{403} << QList<QByteArray>{problemJSON("step_up_required")} << 0
            << QStringLiteral("step_up_required");
        // A stepUp object with missing fields makes the whole envelope undecodable, so the code
        // falls back to request_failed.
        QTest::addRow("requirement that does not decode")
            << true << true << QList<int>{403}
            << QList<QByteArray>{"{\"code\":\"step_up_required\",\"stepUp\":{\"operation\":\"x\"}}"} << 0
            << QStringLiteral("request_failed");
        // For this row confirm throws cancelled, and send passes that error on.
        QTest::addRow("handler declines")
            << true << true << QList<int>{403} << QList<QByteArray>{required} << 1 << QStringLiteral("cancelled");
    }
    void stepUp() {
        QFETCH(bool, allowStepUp);
        QFETCH(bool, handler);
        QFETCH(QList<int>, statuses);
        QFETCH(QList<QByteArray>, bodies);
        QFETCH(int, handlerCalls);
        QFETCH(QString, outcome);

        HostedAPIFixture f;
        f.signIn();
        for (qsizetype index = 0; index < statuses.size(); ++index) {
            f.transport->reply(statuses[index], bodies[index]);
        }
        struct Call {
            StepUpRequirement requirement;
            QString method;
            QString path;
            std::optional<JSONValue> body;
        };
        // Held by shared_ptr, so the handler captures it by value and still records into the
        // vector the test checks afterwards.
        auto calls = std::make_shared<std::vector<Call>>();
        const bool declines = outcome == QStringLiteral("cancelled");
        if (handler) {
            // The handler receives the requirement along with the method, path and body of the
            // original call.
            f.api->stepUpHandler = [calls, declines](StepUpRequirement requirement, QString method, QString path,
                                                     std::optional<JSONValue> body) -> QCoro::Task<QString> {
                calls->push_back({requirement, method, path, body});
                return confirm(declines);
            };
        }
        const JSONValue body = JSONValue::object({{QStringLiteral("expectedRevision"), QStringLiteral("r-7")}});
        // An idempotency key is given so that the test can check the repeat carries it.
        auto task = f.api->send(QStringLiteral("DELETE"), QStringLiteral("/v1/machines/m-1"), {}, body, true,
                                QStringLiteral("idem-1"), std::nullopt, allowStepUp, 20);
        if (outcome == QStringLiteral("ok")) {
            QCOMPARE(runTask(std::move(task)), QByteArray());
        } else if (outcome == QStringLiteral("cancelled")) {
            QCOMPARE(failureOf(std::move(task)), HostedError::cancelled());
        } else {
            const auto failure = failureOf(std::move(task));
            QVERIFY(failure);
            QCOMPARE(failure->code(), std::optional(outcome));
            QCOMPARE(failure->status(), std::optional<std::int64_t>(403));
        }

        QCOMPARE(int(calls->size()), handlerCalls);
        if (handlerCalls > 0) {
            QCOMPARE(calls->front().requirement.operation, QStringLiteral("machine.remove"));
            QCOMPARE(calls->front().requirement.accepted, (std::vector<QString>{QStringLiteral("passkey"), QStringLiteral("totp")}));
            QCOMPARE(calls->front().method, QStringLiteral("DELETE"));
            QCOMPARE(calls->front().path, QStringLiteral("/v1/machines/m-1"));
            QCOMPARE(calls->front().body, std::optional(body));
        }
        const auto& sent = f.transport->requests();
        QCOMPARE(int(sent.size()), int(statuses.size()));
        // The first send has no receipt. The repeat carries the handler's receipt and matches the
        // first in method, URL, body, idempotency key and token.
        QVERIFY(!sent.front().headers.value(HostedAPI::stepUpHeader));
        if (sent.size() > 1) {
            const URLRequest& repeat = sent.back();
            QCOMPARE(repeat.headers.value(HostedAPI::stepUpHeader), std::optional(QByteArray("receipt-1")));
            QCOMPARE(repeat.method, sent.front().method);
            QCOMPARE(repeat.url, sent.front().url);
            QCOMPARE(repeat.body, sent.front().body);
            QCOMPARE(repeat.headers.value("Idempotency-Key"), std::optional(QByteArray("idem-1")));
            QCOMPARE(repeat.headers.value("Authorization"), sent.front().headers.value("Authorization"));
        }
    }

    // Renewed before the confirmation and again before the repeat: four sends, no more.
    void atMostFourSendsPerCall() {
        HostedAPIFixture f;
        f.signIn();
        const QByteArray required =
            "{\"code\":\"step_up_required\",\"stepUp\":{\"operation\":\"o\",\"accepted\":[],\"windowSeconds\":60,\"elevates\":true}}";
        // The replies come in this order: 401, renewal, 403 demand, then after the confirmation
        // 401, a second renewal and a second 403.
        f.transport->reply(401, problemJSON("authentication_required"));
        f.transport->reply(200, renewedJSON());
        f.transport->reply(403, required);
        f.transport->reply(401, problemJSON("authentication_required"));
        f.transport->reply(200, sessionJSON(QStringLiteral("third-access"), QStringLiteral("r3"), newSessionExpiry));
        f.transport->reply(403, required);
        int handlerCalls = 0;
        // The confirmation always returns receipt-1, and the handler must be asked only once.
        f.api->stepUpHandler = [&handlerCalls](StepUpRequirement, QString, QString, std::optional<JSONValue>) {
            ++handlerCalls;
            return confirm(false);
        };
        const auto failure = failureOf(f.get(QStringLiteral("/v1/x")));
        QVERIFY(failure);
        QCOMPARE(failure->code(), std::optional(QStringLiteral("step_up_required")));
        QCOMPARE(handlerCalls, 1);
        // Four sends to /v1/x and two renewals empty the queue; the second demand ends the call as
        // a problem.
        QCOMPARE(f.requestsTo(QStringLiteral("/v1/x")).size(), std::size_t(4));
        QCOMPARE(f.requestsTo(refreshPath).size(), std::size_t(2));
        QCOMPARE(f.transport->queued(), std::size_t(0));
    }

    // --- request shape ---

    void requestShape() {
        HostedAPIFixture f;
        f.signIn();
        f.transport->reply(200, "{}");
        // The query covers a value with reserved characters, an item without a value, an empty
        // value, a reserved character in a name and a non-ASCII value.
        const std::vector<URLQueryItem> query{
            {QStringLiteral("b"), QStringLiteral("x y&z=1+2")},
            {QStringLiteral("a"), std::nullopt},
            {QStringLiteral("c/d"), QStringLiteral("")},
            {QStringLiteral("e"), QStringLiteral("\u00e9#?")},
        };
        const JSONValue body = JSONValue::object({{QStringLiteral("z"), 1}, {QStringLiteral("a"), QStringLiteral("\"q\"")}});
        // The path's %2F escape is passed on as it is rather than decoded into a slash.
        runTask(f.api->send(QStringLiteral("PATCH"), QStringLiteral("/v1/machines/m%2F1/name"), query, body, true,
                            QStringLiteral("idem"), QStringLiteral("rcpt"), false, 7.5));
        const URLRequest& sent = f.transport->requests().at(0);
        QCOMPARE(sent.method, QStringLiteral("PATCH"));
        // The items keep their given order and every reserved character is percent-encoded. An
        // item without a value gets no equals sign, and é goes out as its UTF-8 bytes.
        QCOMPARE(sent.url.toEncoded(), QByteArray("https://api.example.com/v1/machines/m%2F1/name"
                                                  "?b=x%20y%26z%3D1%2B2&a&c%2Fd=&e=%C3%A9%23%3F"));
        QCOMPARE(sent.timeoutInterval, 7.5);
        QCOMPARE(sent.cachePolicy, URLRequest::CachePolicy::reloadIgnoringLocalCacheData);
        // The body keys come out sorted, a before z, with the inner quotes escaped.
        QCOMPARE(*sent.body, QByteArray("{\"a\":\"\\\"q\\\"\",\"z\":1}"));
        QList<QByteArray> names;
        for (const auto& [name, value] : sent.headers.fields()) {
            names << name;
        }
        // Headers are added in a fixed order, with Authorization last.
        QCOMPARE(names, (QList<QByteArray>{"Accept", "Content-Type", "Idempotency-Key", "x-step-up-receipt", "Authorization"}));
        QCOMPARE(sent.headers.value("Accept"), std::optional(QByteArray("application/json")));
        QCOMPARE(sent.headers.value("Content-Type"), std::optional(QByteArray("application/json")));
        QCOMPARE(sent.headers.value("Idempotency-Key"), std::optional(QByteArray("idem")));
        QCOMPARE(sent.headers.value("x-step-up-receipt"), std::optional(QByteArray("rcpt")));
        QCOMPARE(sent.headers.value("Authorization"), std::optional(QByteArray("Bearer old-access")));
    }

    void plainRequestShape() {
        HostedAPIFixture f;
        f.transport->reply(200, "{\"ok\":true}");
        // An unauthenticated GET without a body carries only Accept: no Content-Type and no
        // Authorization.
        QCOMPARE(runTask(f.get(QStringLiteral("/health"), false)), QByteArray("{\"ok\":true}"));
        const URLRequest& sent = f.transport->requests().at(0);
        QCOMPARE(sent.url.toEncoded(), QByteArray("https://api.example.com/health"));
        QVERIFY(!sent.body);
        QCOMPARE(sent.headers.fields().size(), std::size_t(1));
        QCOMPARE(sent.headers.value("Accept"), std::optional(QByteArray("application/json")));
    }

    void originWithABasePath() {
        HostedAPIFixture f;
        auto fake = std::make_unique<FakeTransport>();
        FakeTransport* transport = fake.get();
        // This client is built without a clock argument; its base URL has its own path /api/.
        HostedAPI api(QUrl(QStringLiteral("https://example.com/api/")), std::move(fake), f.vault, f.defaults);
        transport->reply(200, "{}");
        runTask(api.send(QStringLiteral("GET"), QStringLiteral("/v1/x"), {}, std::nullopt, false, std::nullopt,
                         std::nullopt, true, 20));
        // The request path is appended after /api/ without doubling the slash.
        QCOMPARE(transport->requests().at(0).url.toEncoded(), QByteArray("https://example.com/api/v1/x"));
    }

    void nothingIsSentWithoutAURL_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("receipt");
        // Each malformed path or header value must fail as invalidResponse before anything is
        // sent.
        QTest::addRow("no leading slash") << QStringLiteral("v1/x") << QString();
        QTest::addRow("empty") << QString() << QString();
        QTest::addRow("raw question mark") << QStringLiteral("/v1/x?y=1") << QString();
        QTest::addRow("raw hash") << QStringLiteral("/v1/x#y") << QString();
        QTest::addRow("raw space") << QStringLiteral("/v1/a b") << QString();
        // A percent sign that is not followed by two hex digits.
        QTest::addRow("broken escape") << QStringLiteral("/v1/a%2") << QString();
        QTest::addRow("raw non-ASCII") << QStringLiteral("/v1/\u00e9") << QString();
        // A receipt containing CR LF is refused instead of being sent as a header.
        QTest::addRow("line break in a header") << QStringLiteral("/v1/x") << QStringLiteral("r\r\nX-Evil: 1");
    }
    void nothingIsSentWithoutAURL() {
        QFETCH(QString, path);
        QFETCH(QString, receipt);
        HostedAPIFixture f;
        f.transport->reply(200, "{}");
        auto task = f.api->send(QStringLiteral("GET"), path, {}, std::nullopt, false, std::nullopt,
                                      receipt.isEmpty() ? std::nullopt : std::optional(receipt), true, 20);
        QCOMPARE(failureOf(std::move(task)), HostedError::invalidResponse());
        QVERIFY(f.transport->requests().empty());
    }

    void transportFailuresAreClassified_data() {
        // Each row pairs the error the transport throws with the HostedError the call should end
        // with.
        QTest::addColumn<std::shared_ptr<std::exception_ptr>>("error");
        QTest::addColumn<HostedError>("expected");
        // A timeout counts as unreachable, while a temporary network failure counts as offline.
        QTest::addRow("time-out") << std::make_shared<std::exception_ptr>(std::make_exception_ptr(
                                         TransportError(QNetworkReply::TimeoutError, QStringLiteral("slow"))))
                                  << HostedError::unreachable();
        QTest::addRow("offline") << std::make_shared<std::exception_ptr>(std::make_exception_ptr(TransportError(
                                        QNetworkReply::TemporaryNetworkFailureError, QStringLiteral("down"))))
                                 << HostedError::offline();
        QTest::addRow("cancelled") << std::make_shared<std::exception_ptr>(std::make_exception_ptr(Cancelled()))
                                   << HostedError::cancelled();
        // A HostedError thrown by the transport passes through unchanged.
        QTest::addRow("not HTTP") << std::make_shared<std::exception_ptr>(std::make_exception_ptr(HostedError::invalidResponse()))
                                  << HostedError::invalidResponse();
    }
    void transportFailuresAreClassified() {
        QFETCH(std::shared_ptr<std::exception_ptr>, error);
        QFETCH(HostedError, expected);
        HostedAPIFixture f;
        f.transport->fail(*error);
        QCOMPARE(failureOf(f.get(QStringLiteral("/health"), false)), expected);
    }

    void tokenCancelsTheRequest() {
        HostedAPIFixture f;
        f.transport->hang();
        CancelToken token;
        auto task = f.api->send(QStringLiteral("GET"), QStringLiteral("/v1/slow"), {}, std::nullopt, false,
                                std::nullopt, std::nullopt, true, 200, token);
        // Cancelling the token ends the hanging send with cancelled long before its timeout of
        // 200.
        token.cancel();
        QCOMPARE(failureOf(std::move(task)), HostedError::cancelled());
    }

    // --- answers ---

    void decodeIsStrict() {
        // Unknown fields such as extra are ignored, but each required field must be present with
        // the right type.
        QCOMPARE(HostedAPI::decode<HostedUser>("{\"id\":\"u\",\"email\":\"e\",\"displayName\":\"d\",\"extra\":1}"),
                 (HostedUser{QStringLiteral("u"), QStringLiteral("e"), QStringLiteral("d")}));
        QCOMPARE(HostedAPI::decode<std::vector<HostedUser>>("[]"), std::vector<HostedUser>());
        // Empty input, null, an array where an object is expected, a missing field, a wrong type
        // and trailing text after the object all fail as invalidResponse.
        for (const QByteArray& bad : {QByteArray(), QByteArray("null"), QByteArray("[]"), QByteArray("{\"id\":\"u\"}"),
                                     QByteArray("{\"id\":1,\"email\":\"e\",\"displayName\":\"d\"}"),
                                     QByteArray("{\"id\":\"u\",\"email\":\"e\",\"displayName\":\"d\"} trailing")}) {
            try {
                HostedAPI::decode<HostedUser>(bad);
                QFAIL(bad.constData());
            } catch (const HostedError& error) {
                QCOMPARE(error, HostedError::invalidResponse());
            }
        }
    }

    void problemSynthesis_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("withStepUp");
        // Without a usable envelope, a 5xx status gives server_error and any other status gives
        // request_failed.
        QTest::addRow("503 html") << 503 << QByteArray("<html>down</html>") << QStringLiteral("server_error") << false;
        QTest::addRow("404 empty") << 404 << QByteArray() << QStringLiteral("request_failed") << false;
        QTest::addRow("499 text") << 499 << QByteArray("nope") << QStringLiteral("request_failed") << false;
        QTest::addRow("500 array") << 500 << QByteArray("[]") << QStringLiteral("server_error") << false;
        // A decodable envelope supplies the code, but the problem keeps the HTTP status, 409, and
        // not the status field from the body.
        QTest::addRow("409 envelope with status 400") << 409 << QByteArray("{\"status\":400,\"code\":\"revision_conflict\"}")
                                                     << QStringLiteral("revision_conflict") << false;
        // An object without a code gets request_failed, even for a 502.
        QTest::addRow("empty object") << 400 << QByteArray("{}") << QStringLiteral("request_failed") << false;
        QTest::addRow("empty object 502") << 502 << QByteArray("{}") << QStringLiteral("request_failed") << false;
        // A status given as text makes the envelope undecodable.
        QTest::addRow("status as text") << 422 << QByteArray("{\"status\":\"422\",\"code\":\"x\"}")
                                        << QStringLiteral("request_failed") << false;
        QTest::addRow("step-up") << 403
                                 << QByteArray("{\"code\":\"step_up_required\",\"stepUp\":{\"operation\":\"o\",\"accepted\":[],"
                                               "\"windowSeconds\":30,\"elevates\":true}}")
                                 << QStringLiteral("step_up_required") << true;
        // A stepUp object without windowSeconds makes the whole envelope undecodable.
        QTest::addRow("step-up missing window") << 403
                                                << QByteArray("{\"code\":\"step_up_required\",\"stepUp\":{\"operation\":\"o\","
                                                              "\"accepted\":[],\"elevates\":true}}")
                                                << QStringLiteral("request_failed") << false;
    }
    void problemSynthesis() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, code);
        QFETCH(bool, withStepUp);
        const HostedProblem problem = HostedAPI::problem(body, status);
        QCOMPARE(problem.status, std::int64_t(status));
        QCOMPARE(problem.code, code);
        QCOMPARE(bool(problem.stepUp), withStepUp);

        // And as send throws it.
        HostedAPIFixture f;
        f.transport->reply(status, body);
        // Unauthenticated and without step-up, so send throws exactly the problem that problem()
        // built.
        const auto failure = failureOf(f.get(QStringLiteral("/v1/x"), false, false));
        QCOMPARE(failure, std::optional(HostedError::problem(problem)));
    }

private:
    // Answers a step-up request: declining throws cancelled, and otherwise it yields the receipt
    // receipt-1 that the repeat must carry.
    static QCoro::Task<QString> confirm(bool declines) {
        if (declines) {
            throw HostedError::cancelled();
        }
        co_return QStringLiteral("receipt-1");
    }
};

QTEST_GUILESS_MAIN(HostedAPITest)
#include "tst_HostedAPI.moc"
