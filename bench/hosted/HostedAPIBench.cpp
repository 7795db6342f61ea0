// The client's own cost per request: authenticated GETs with a valid token through
// HostedAPI and URLSessionTransport, against the same GETs (same headers) through a bare
// QNetworkAccessManager, interleaved so that both see the same machine and server. Prints
// both medians and their ratio; the goal is a ratio of at most 1.25.
#include "hosted/client/HostedAPI.h"
#include "hosted/client/MemoryKeyValueStore.h"
#include "hosted/client/MemorySessionVault.h"
#include "hosted/client/URLSessionTransport.h"
#include "tests/support/LoopbackHTTPServer.h"
#include "tests/support/TaskRunner.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace veltrune;

namespace {

// Takes the vector by value so that sorting leaves the caller's samples alone. An even count
// averages the two middle values: {1, 2, 3, 9} gives (2 + 3) / 2 = 2.5. Callers always pass at
// least one sample, because main keeps the request count at 1 or more.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// One GET through the bare network access, with the headers the client sends.
bool bareGet(QNetworkAccessManager& manager, const QUrl& url) {
    QNetworkRequest request(url);
    request.setRawHeader("Accept", "application/json");
    request.setRawHeader("Authorization", "Bearer bench-access");
    // AlwaysNetwork keeps Qt's cache from answering, so every timed GET reaches the loopback
    // server.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    QNetworkReply* reply = manager.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The loop runs only while the reply is unfinished. Otherwise exec() would wait for a finished
    // signal that has already been sent.
    if (!reply->isFinished()) {
        loop.exec();
    }
    // A request counts only with no network error and a non-empty body, in line with the
    // empty-body check in apiGet.
    const bool ok = reply->error() == QNetworkReply::NoError && !reply->readAll().isEmpty();
    reply->deleteLater();
    return ok;
}

bool apiGet(HostedAPI& api) {
    // Blocks until the task completes. An empty body is taken as a failed request.
    const QByteArray body = test::runTask(api.send(QStringLiteral("GET"), QStringLiteral("/v1/machines"), {},
                                                   std::nullopt, true, std::nullopt, std::nullopt, true, 20));
    return !body.isEmpty();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The optional first argument sets the number of samples per path. A non-number parses as 0
    // and, like any value below 1, becomes 1. Without the argument, 2000 are taken.
    const int requests = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 2000;

    test::LoopbackHTTPServer server;
    const QByteArray answer = "[{\"id\":\"m-1\",\"name\":\"Studio\",\"platform\":\"macos\",\"revision\":\"r-1\","
                              "\"availability\":\"online\"}]";
    server.answer("/v1/machines", 200, answer, {{"Content-Type", "application/json"}});

    // The vault starts with an access token that expires a day from now. It carries the same
    // "bench-access" value that bareGet puts in its Bearer header, so both paths send the same
    // credentials.
    auto vault = std::make_shared<MemorySessionVault>(HostedSession{
        .accessToken = QStringLiteral("bench-access"),
        .refreshToken = QStringLiteral("bench-refresh"),
        .accessExpiresAt = QDateTime::currentDateTimeUtc().addDays(1).toString(Qt::ISODate),
        .sessionId = std::nullopt,
        .user = HostedUser{QStringLiteral("u"), QStringLiteral("e@example.com"), QStringLiteral("U")},
    });
    HostedAPI api(server.url(QString()), std::make_unique<URLSessionTransport>(), vault,
                  std::make_shared<MemoryKeyValueStore>());
    api.restore();
    QNetworkAccessManager manager;
    const QUrl bareURL = server.url(QStringLiteral("/v1/machines"));

    // Warm both paths up.
    for (int index = 0; index < 50; ++index) {
        // Fifty untimed rounds per path come first. Any failure here ends the run with status 1,
        // before a single sample is taken.
        if (!apiGet(api) || !bareGet(manager, bareURL)) {
            std::fprintf(stderr, "warm-up request failed\n");
            return 1;
        }
    }

    std::vector<double> apiTimes;
    std::vector<double> bareTimes;
    apiTimes.reserve(requests);
    bareTimes.reserve(requests);
    QElapsedTimer clock;
    for (int index = 0; index < requests; ++index) {
        // Alternate which goes first, so neither always follows the other.
        for (int turn = 0; turn < 2; ++turn) {
            // The order alternates: at index 0 the API goes first and the bare GET second, and at
            // index 1 the bare GET goes first.
            const bool throughAPI = (index + turn) % 2 == 0;
            clock.start();
            const bool ok = throughAPI ? apiGet(api) : bareGet(manager, bareURL);
            // nsecsElapsed is in nanoseconds. Dividing by 1000 stores microseconds, the unit
            // printed below.
            const double micros = static_cast<double>(clock.nsecsElapsed()) / 1000.0;
            if (!ok) {
                std::fprintf(stderr, "request %d failed\n", index);
                return 1;
            }
            (throughAPI ? apiTimes : bareTimes).push_back(micros);
        }
    }

    const double apiMedian = median(apiTimes);
    const double bareMedian = median(bareTimes);
    // For example, a ratio of 1.10 means the client's median request takes 10 % longer than the
    // bare one.
    const double ratio = apiMedian / bareMedian;
    std::printf("requests per path: %d\n", requests);
    std::printf("HostedAPI + URLSessionTransport median: %.1f us\n", apiMedian);
    std::printf("bare QNetworkAccessManager median:      %.1f us\n", bareMedian);
    // The verdict is only printed. The exit status stays 0 whatever the ratio.
    std::printf("ratio: %.3f (goal <= 1.25) %s\n", ratio, ratio <= 1.25 ? "ok" : "OVER");
    return 0;
}
