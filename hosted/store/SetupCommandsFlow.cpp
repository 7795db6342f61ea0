// Setup commands for other computers: the account's list, minting one for a named computer,
// following the command just minted, and revoking commands. Creating and revoking reload the
// list afterwards, whatever happened.
#include "hosted/store/SetupStore.h"

#include "hosted/client/Graphemes.h"
#include "hosted/client/HostedAPI.h"
#include "hosted/client/PathSegment.h"

#include <algorithm>

namespace veltrune {

namespace {

const QString tokensPath = QStringLiteral("/v1/machine-enrollments/tokens");
const QString pending = QStringLiteral("pending");
constexpr double requestTimeout = 20;
// How long a minted command may stay valid, in minutes.
constexpr int shortestLifetime = 5;
constexpr int longestLifetime = 15;
// The longest computer name sent, in characters.
constexpr qsizetype longestName = 120;

} // namespace

QCoro::Task<void> SetupStore::loadSetupCommands() {
    if (!m_user) {
        co_return;
    }
    const QPointer<SetupStore> self(this);
    const auto api = m_env.api;
    // An answer for a session that has ended since is dropped.
    const std::uint64_t session = sessionMark();
    try {
        const QByteArray answer = co_await api->send(QStringLiteral("GET"), tokensPath, {}, std::nullopt, true,
                                                     std::nullopt, std::nullopt, true, requestTimeout);
        if (!self || !answerCounts(session)) {
            co_return;
        }
        setSetupCommands(HostedAPI::decode<SetupCommandList>(answer).tokens);
        clearError(StoreArea::setupCommand);
    } catch (...) {
        // Quiet while a list is shown: it stays, and so does an error already beside it.
        if (self && answerCounts(session, std::current_exception())) {
            handle(std::current_exception(), StoreArea::setupCommand, !m_setupCommands.empty());
        }
    }
}

QCoro::Task<void> SetupStore::createSetupCommand(QString name, std::optional<QString> platform,
                                                 std::optional<QString> supervisor, int minutes) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) {
        co_return;
    }
    const int lifetime = std::clamp(minutes, shortestLifetime, longestLifetime);
    const QPointer<SetupStore> self(this);
    const auto api = m_env.api;
    // The error this creation showed, kept through the reload below.
    std::optional<ErrorCopy> failure;
    {
        Action action(this, StoreActivity::setupCommand, StoreArea::setupCommand);
        if (action) {
            try {
                const JSONValue body = JSONValue::object({
                    {QStringLiteral("machineName"), graphemePrefix(trimmed, longestName)},
                    {QStringLiteral("platform"), JSONValue::optional(platform)},
                    {QStringLiteral("supervisor"), JSONValue::optional(supervisor)},
                    {QStringLiteral("ttlSeconds"), lifetime * 60},
                });
                const QByteArray answer = co_await api->send(QStringLiteral("POST"), tokensPath, {}, body, true,
                                                             freshKey(), std::nullopt, true, requestTimeout);
                if (!action) {
                    co_return;
                }
                setMintedCommand(HostedAPI::decode<MintedSetupCommand>(answer));
                setToast(VTToastMessage(QStringLiteral("Setup command ready — expires in ") +
                                            QString::number(lifetime) + QStringLiteral(":00"),
                                        QStringLiteral("server.rack"), VTRole::success));
            } catch (...) {
                action.fail(std::current_exception());
                if (action) {
                    failure = error(StoreArea::setupCommand);
                }
            }
        }
    }
    // Done, failed or skipped because a creation is running: reload all the same.
    if (!self) {
        co_return;
    }
    co_await reloadKeepingFailure(StoreArea::setupCommand, failure, [this] { return loadSetupCommands(); });
}

std::optional<QString> SetupStore::mintedCommandState() const {
    if (!m_mintedCommand) {
        return std::nullopt;
    }
    const auto listed = std::find_if(m_setupCommands.cbegin(), m_setupCommands.cend(),
                                     [this](const SetupCommandSummary& command) { return command.id == m_mintedCommand->id; });
    // Not listed yet: the service has not shown it used or ended.
    return listed == m_setupCommands.cend() ? pending : listed->state;
}

QCoro::Task<void> SetupStore::revokeSetupCommand(QString id) {
    std::optional<QString> revision;
    const auto listed = std::find_if(m_setupCommands.cbegin(), m_setupCommands.cend(),
                                     [&id](const SetupCommandSummary& command) { return command.id == id; });
    if (listed != m_setupCommands.cend()) {
        revision = listed->revision;
    } else if (m_mintedCommand && m_mintedCommand->id == id) {
        revision = m_mintedCommand->revision;
    } else {
        // Neither listed nor just minted: nothing to revoke.
        co_return;
    }
    const QPointer<SetupStore> self(this);
    const auto api = m_env.api;
    std::optional<ErrorCopy> failure;
    {
        Action action(this, StoreActivity(StoreActivity::revokeSetupCommand, id), StoreArea::setupCommand);
        if (action) {
            try {
                // Built apart: gcc cannot keep an initializer list alive across the suspension.
                const JSONValue body = JSONValue::object({{QStringLiteral("expectedRevision"), *revision}});
                co_await api->send(QStringLiteral("DELETE"), tokensPath + QLatin1Char('/') + pathSegment(id), {}, body,
                                   true, freshKey(), std::nullopt, true, requestTimeout);
                if (!action) {
                    co_return;
                }
                if (m_mintedCommand && m_mintedCommand->id == id) {
                    setMintedCommand(std::nullopt);
                }
                setToast(VTToastMessage(QStringLiteral("Setup command revoked"), QStringLiteral("xmark.circle"),
                                        VTRole::info));
            } catch (...) {
                action.fail(std::current_exception());
                if (action) {
                    failure = error(StoreArea::setupCommand);
                }
            }
        }
    }
    if (!self) {
        co_return;
    }
    co_await reloadKeepingFailure(StoreArea::setupCommand, failure, [this] { return loadSetupCommands(); });
}

void SetupStore::dismissMintedCommand() {
    // The command itself stays valid at the service until it is used or expires.
    setMintedCommand(std::nullopt);
}

int SetupStore::waitingSetupCommands() const {
    return static_cast<int>(std::count_if(m_setupCommands.cbegin(), m_setupCommands.cend(),
                                          [](const SetupCommandSummary& command) { return command.state == pending; }));
}

} // namespace veltrune
