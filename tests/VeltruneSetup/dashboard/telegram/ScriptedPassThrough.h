#pragma once

#include "hosted/client/HostedError.h"
#include "hosted/store/TelegramCalls.h"
#include "tests/support/Latch.h"

#include <QByteArray>
#include <QString>

#include <deque>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace veltrune::test {

// The Telegram section's pass-through under the test's control. Every call is recorded and
// waits until the test answers it (answer/fail the oldest open call, or a call by index);
// answers queued ahead with queue() are taken by the next calls at once. Copies share one state.
class ScriptedPassThrough {
public:
    using Outcome = std::variant<QByteArray, HostedError>;

    struct Call {
        QString method;
        QString path;
        std::optional<QString> key;
        std::optional<Outcome> outcome;
        Latch answered;
    };

    TelegramCalls::PassThrough function() const {
        return [state = m_state](QString method, QString path, std::optional<QString> key) {
            return respond(state, std::move(method), std::move(path), std::move(key));
        };
    }

    // Answers taken by the next calls as they come.
    void queue(Outcome outcome) { m_state->queued.push_back(std::move(outcome)); }

    // Answers the oldest call still waiting; false when none waits.
    bool answer(Outcome outcome) {
        for (const auto& call : m_state->calls) {
            if (!call->outcome) {
                settle(*call, std::move(outcome));
                return true;
            }
        }
        return false;
    }
    bool answer(std::size_t index, Outcome outcome) {
        if (index >= m_state->calls.size() || m_state->calls[index]->outcome) {
            return false;
        }
        settle(*m_state->calls[index], std::move(outcome));
        return true;
    }

    std::size_t count() const { return m_state->calls.size(); }
    const Call& call(std::size_t index) const { return *m_state->calls.at(index); }
    const Call& last() const { return *m_state->calls.back(); }
    std::size_t waiting() const {
        std::size_t open = 0;
        for (const auto& call : m_state->calls) {
            open += call->outcome ? 0 : 1;
        }
        return open;
    }

private:
    struct State {
        std::vector<std::shared_ptr<Call>> calls;
        std::deque<Outcome> queued;
    };

    static void settle(Call& call, Outcome&& outcome) {
        call.outcome = std::move(outcome);
        call.answered.open();
    }

    static QCoro::Task<QByteArray> respond(std::shared_ptr<State> state, QString method, QString path,
                                           std::optional<QString> key) {
        auto call = std::make_shared<Call>();
        call->method = std::move(method);
        call->path = std::move(path);
        call->key = std::move(key);
        state->calls.push_back(call);
        if (!state->queued.empty()) {
            settle(*call, std::move(state->queued.front()));
            state->queued.pop_front();
        }
        co_await call->answered.wait();
        if (const auto* error = std::get_if<HostedError>(&*call->outcome)) {
            throw *error;
        }
        co_return std::get<QByteArray>(*call->outcome);
    }

    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace veltrune::test
