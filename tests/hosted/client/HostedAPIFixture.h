#pragma once

#include "hosted/client/HostedAPI.h"
#include "hosted/client/KeychainError.h"
#include "hosted/client/MemoryKeyValueStore.h"
#include "hosted/client/MemorySessionVault.h"
#include "tests/support/FakeTransport.h"
#include "tests/support/ManualClock.h"
#include "tests/support/TaskRunner.h"

#include <QtTest>

#include <memory>
#include <optional>
#include <vector>

namespace veltrune {
// How QCOMPARE prints a HostedError that differs.
inline char* toString(const HostedError& error) { return qstrdup(error.what()); }
} // namespace veltrune

namespace veltrune::test {

// A vault whose saves fail when told to.
class SwitchableVault : public MemorySessionVault {
public:
    std::optional<HostedSession> load() override {
        if (failLoad) {
            throw KeychainError::unreadable(-25308);
        }
        return MemorySessionVault::load();
    }
    void save(const std::optional<HostedSession>& replacement) override {
        if (failSave) {
            throw KeychainError::unwritable(-25308);
        }
        ++saves;
        MemorySessionVault::save(replacement);
    }

    bool failLoad = false;
    bool failSave = false;
    int saves = 0;
};

inline HostedSession session(const QString& access, const QString& refresh, const QString& expiresAt) {
    return HostedSession{
        .accessToken = access,
        .refreshToken = refresh,
        .accessExpiresAt = expiresAt,
        .sessionId = QStringLiteral("s-1"),
        .user = HostedUser{QStringLiteral("u-1"), QStringLiteral("ada@example.com"), QStringLiteral("Ada")},
    };
}

// The JSON a sign-in or renewal answers with.
inline QByteArray sessionJSON(const QString& access, const QString& refresh, const QString& expiresAt) {
    return session(access, refresh, expiresAt).encode();
}

inline QByteArray problemJSON(const QByteArray& code) { return "{\"code\":\"" + code + "\"}"; }

// A client over a fake transport, an in-memory vault and defaults, and a manual clock at
// 2025-01-01T00:00:00Z. It records every session change.
struct HostedAPIFixture {
    HostedAPIFixture() {
        auto fake = std::make_unique<FakeTransport>();
        transport = fake.get();
        api = std::make_unique<HostedAPI>(QUrl(QStringLiteral("https://api.example.com")), std::move(fake), vault,
                                          defaults, clock.function());
        api->onSessionChange = [this](const std::optional<HostedSession>& changed) { changes.push_back(changed); };
    }

    // Signs in with a token that is good for an hour.
    void signIn(const QString& access = QStringLiteral("old-access")) {
        const HostedSession current = session(access, QStringLiteral("old-refresh"), QStringLiteral("2025-01-01T01:00:00Z"));
        vault->session = current;
        api->restore();
    }
    // Signs in with a token that has expired.
    void signInExpired() {
        vault->session = session(QStringLiteral("old-access"), QStringLiteral("old-refresh"),
                                 QStringLiteral("2024-12-31T23:00:00Z"));
        api->restore();
    }

    std::vector<URLRequest> requestsTo(const QString& path) const {
        std::vector<URLRequest> found;
        for (const URLRequest& request : transport->requests()) {
            if (request.url.path() == path) {
                found.push_back(request);
            }
        }
        return found;
    }

    QCoro::Task<QByteArray> get(const QString& path, bool authenticated = true, bool allowStepUp = true) {
        return api->send(QStringLiteral("GET"), path, {}, std::nullopt, authenticated, std::nullopt, std::nullopt,
                         allowStepUp, 20);
    }

    ManualClock clock;
    std::shared_ptr<SwitchableVault> vault = std::make_shared<SwitchableVault>();
    std::shared_ptr<MemoryKeyValueStore> defaults = std::make_shared<MemoryKeyValueStore>();
    FakeTransport* transport = nullptr;
    std::unique_ptr<HostedAPI> api;
    std::vector<std::optional<HostedSession>> changes;
};

// The HostedError a task fails with; fails the test when it succeeds or throws something
// else.
template <typename T>
std::optional<HostedError> failureOf(QCoro::Task<T> task) {
    try {
        runTask(std::move(task));
    } catch (const HostedError& error) {
        return error;
    } catch (const std::exception& other) {
        qWarning("unexpected failure: %s", other.what());
        return std::nullopt;
    }
    qWarning("the task did not fail");
    return std::nullopt;
}

} // namespace veltrune::test
