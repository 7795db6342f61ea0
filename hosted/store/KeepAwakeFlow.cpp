#include "hosted/store/SetupStore.h"

#include "hosted/client/Graphemes.h"
#include "hosted/client/HostedAPI.h"
#include "hosted/client/PathSegment.h"
#include "hosted/format/VTTime.h"
#include "hosted/status/VTStatus.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

namespace veltrune {

// Keeping this computer awake for a while: the hosted service holds a keep-awake state per
// machine and answers every request with the machine's keep-awake view.

namespace {

// Half an hour, one, two, four, eight and twelve hours.
constexpr std::array<int, 6> keepAwakeDurations{1800, 3600, 7200, 14400, 28800, 43200};
// The reason the service keeps with a grant is at most this many characters long.
constexpr qsizetype reasonLimit = 200;
// A grant that ends more than this much before the asked end was cut short by the computer.
constexpr qint64 grantSlackSeconds = 60;

QString keepAwakePath(const MachineView& machine) {
    return QStringLiteral("/v1/machines/") + pathSegment(machine.id) + QStringLiteral("/keep-awake");
}

} // namespace

std::optional<KeepAwakeView> SetupStore::keepAwakeView() const {
    if (!m_ops) {
        return std::nullopt;
    }
    return m_ops->keepAwake;
}

std::vector<int> SetupStore::keepAwakeChoices() const {
    const std::optional<KeepAwakeView> view = keepAwakeView();
    std::vector<int> choices;
    for (const int seconds : keepAwakeDurations) {
        if (!view || (seconds >= view->minDurationSeconds && seconds <= view->maxDurationSeconds)) {
            choices.push_back(seconds);
        }
    }
    return choices;
}

QCoro::Task<void> SetupStore::keepAwake(int seconds, std::optional<QString> note) {
    const std::optional<KeepAwakeView> view = keepAwakeView();
    if (!m_machine || !view) {
        co_return;
    }
    const MachineView machine = *m_machine;
    const QString trimmedNote = note.value_or(QString()).trimmed();
    const QString reason = trimmedNote.isEmpty() ? QStringLiteral("From Veltrune on ") + machine.name : trimmedNote;
    // The lower bound first, so the upper one wins when the two cross.
    const std::int64_t duration =
        std::min(std::max<std::int64_t>(seconds, view->minDurationSeconds), view->maxDurationSeconds);

    Action action(this, StoreActivity::keepAwake, StoreArea::keepAwake);
    if (!action) co_return;
    try {
        const std::shared_ptr<HostedAPI> api = m_env.api;
        const JSONValue body = JSONValue::object({
            {QStringLiteral("expectedRevision"), view->revision},
            {QStringLiteral("durationSeconds"), JSONValue::integer(duration)},
            {QStringLiteral("reason"), graphemePrefix(reason, reasonLimit)},
        });
        const QByteArray answer = co_await api->send(QStringLiteral("POST"), keepAwakePath(machine), {}, body, true,
                                                     freshKey(), std::nullopt, true, 90);
        if (!action) co_return;
        const KeepAwakeView granted = HostedAPI::decode<KeepAwakeView>(answer);
        replaceKeepAwake(granted);

        const KeepAwakeState& state = granted.state;
        if (state.kind == QStringLiteral("active")) {
            const std::optional<QDateTime> grantedUntil =
                VTTime::parse(state.grant ? std::optional(state.grant->grantedUntil) : std::nullopt);
            if (grantedUntil) {
                const QDateTime askedUntil = m_env.now().addMSecs(duration * 1000);
                const QString clock = VTTime::clock(*grantedUntil);
                if (grantedUntil->addSecs(grantSlackSeconds) < askedUntil) {
                    setToast(VTToastMessage(QStringLiteral("Granted until ") + clock +
                                                QStringLiteral(" — this Mac limited it."),
                                            QStringLiteral("cup.and.saucer"), VTRole::info));
                } else {
                    setToast(VTToastMessage(machine.name + QStringLiteral(" stays awake until ") + clock,
                                            QStringLiteral("cup.and.saucer"), VTRole::success));
                }
            }
        } else if (state.kind == QStringLiteral("failed")) {
            // The request went through but the computer refused: not a thrown failure.
            const ErrorCopy copy{QStringLiteral("Couldn't keep awake."), VTStatus::keepAwakeFailure(state.code),
                                 ErrorCopy::Fix::tryAgain, state.code, false};
            edit(m_errors, [&copy](QHash<StoreArea, ErrorCopy>& errors) { errors.insert(StoreArea::keepAwake, copy); });
        }
    } catch (...) {
        action.fail(std::current_exception());
    }
}

QCoro::Task<void> SetupStore::stopKeepAwake() {
    const std::optional<KeepAwakeView> view = keepAwakeView();
    if (!m_machine || !view) {
        co_return;
    }
    const MachineView machine = *m_machine;

    Action action(this, StoreActivity::keepAwake, StoreArea::keepAwake);
    if (!action) co_return;
    try {
        const std::shared_ptr<HostedAPI> api = m_env.api;
        const JSONValue body = JSONValue::object({{QStringLiteral("expectedRevision"), view->revision}});
        const QByteArray answer = co_await api->send(QStringLiteral("DELETE"), keepAwakePath(machine), {}, body, true,
                                                     freshKey(), std::nullopt, true, 90);
        if (!action) co_return;
        replaceKeepAwake(HostedAPI::decode<KeepAwakeView>(answer));
        setToast(VTToastMessage(QStringLiteral("Keep awake turned off"), QStringLiteral("cup.and.saucer"),
                                VTRole::info));
    } catch (...) {
        action.fail(std::current_exception());
    }
}

void SetupStore::replaceKeepAwake(KeepAwakeView view) {
    if (!m_ops) {
        return;
    }
    // A refresh under way since before this answer keeps its hands off keeping awake.
    actionDone(Fresh::keepAwake);
    edit(m_ops, [&view](std::optional<MachineOpsView>& ops) { ops->keepAwake = std::move(view); });
}

} // namespace veltrune
