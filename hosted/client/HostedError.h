#pragma once

#include "hosted/client/ErrorCopy.h"
#include "hosted/client/HostedProblem.h"

#include <QString>

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <variant>

namespace veltrune {

// The one error the app's logic throws. Every failure that reaches the logic becomes one
// through from(), and copy() gives the words a screen shows for it.
class HostedError : public std::exception {
public:
    // The hosted service refused a request.
    struct Problem {
        HostedProblem problem;
        bool operator==(const Problem&) const = default;
    };
    // A local operation failed; the message says how.
    struct Agent {
        QString message;
        bool operator==(const Agent&) const = default;
    };
    // This computer has no usable network.
    struct Offline {
        bool operator==(const Offline&) const = default;
    };
    // The network works but the hosted service cannot be contacted.
    struct Unreachable {
        bool operator==(const Unreachable&) const = default;
    };
    // An answer did not decode.
    struct InvalidResponse {
        bool operator==(const InvalidResponse&) const = default;
    };
    // No session, or the session ended.
    struct SignedOut {
        bool operator==(const SignedOut&) const = default;
    };
    // The operation was cancelled.
    struct Cancelled {
        bool operator==(const Cancelled&) const = default;
    };
    // The local agent service is not installed.
    struct AgentMissing {
        bool operator==(const AgentMissing&) const = default;
    };
    using Case = std::variant<Problem, Agent, Offline, Unreachable, InvalidResponse, SignedOut, Cancelled, AgentMissing>;

    explicit HostedError(Case value);
    static HostedError problem(HostedProblem problem) { return HostedError(Problem{std::move(problem)}); }
    static HostedError agent(QString message) { return HostedError(Agent{std::move(message)}); }
    static HostedError offline() { return HostedError(Offline{}); }
    static HostedError unreachable() { return HostedError(Unreachable{}); }
    static HostedError invalidResponse() { return HostedError(InvalidResponse{}); }
    static HostedError signedOut() { return HostedError(SignedOut{}); }
    static HostedError cancelled() { return HostedError(Cancelled{}); }
    static HostedError agentMissing() { return HostedError(AgentMissing{}); }

    const Case& value() const { return m_case; }
    template <typename T>
    bool is() const {
        return std::holds_alternative<T>(m_case);
    }
    // The problem's status and code; absent for every other case.
    std::optional<std::int64_t> status() const;
    std::optional<QString> code() const;

    // Any error as a HostedError; never fails. Our cancellation is `cancelled`; a transport
    // failure is offline, unreachable or cancelled; a decoding failure is `invalidResponse`; a
    // keychain failure is the problem "keychain_unavailable"; anything else is `agent` with the
    // error's description.
    static HostedError from(std::exception_ptr error);

    // The display form; `computer` is spliced into the texts about a machine.
    ErrorCopy copy(const QString& computer) const;

    bool operator==(const HostedError& other) const { return m_case == other.m_case; }
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    static ErrorCopy problemCopy(const HostedProblem& problem, const QString& computer);
    // The display form of an agent message: its last non-empty line, trimmed and cut short.
    static QString trimmed(const QString& message);

    Case m_case;
    std::string m_what;
};

} // namespace veltrune
