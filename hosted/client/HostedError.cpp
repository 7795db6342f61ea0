/*
 * Builds HostedError values and reads them back: the constructor composes the what() text from the
 * case's name and details, status() and code() expose a problem's fields, and from() turns any
 * thrown error into one case. from() rethrows the stored exception and tries its catch clauses in
 * order, so an existing HostedError passes through unchanged and the specific types are matched
 * before the std::exception catch-all.
 */
#include "hosted/client/HostedError.h"

#include "hosted/client/Cancelled.h"
#include "hosted/client/HostedErrorCodes.h"
#include "hosted/client/KeychainError.h"
#include "hosted/client/TransportError.h"
#include "hosted/json/JSONDecoding.h"

namespace veltrune {

namespace {

// The names follow the alternatives of HostedError::Case in declaration order, because index()
// picks the entry by position; a new alternative needs its name here at the same place.
const char* caseName(const HostedError::Case& value) {
    static constexpr const char* names[] = {"problem",         "agent",     "offline",   "unreachable",
                                            "invalid response", "signed out", "cancelled", "agent missing"};
    // Example: an Offline value has index 2 and reads "offline".
    return names[value.index()];
}

// How a transport failure reads: no usable network, a request we aborted ourselves, or a
// service that cannot be reached (time-outs, names that do not resolve, refused connections,
// TLS failures and the rest).
HostedError classify(const TransportError& error) {
    // OperationCanceledError becomes cancelled, the three listed network-availability codes become
    // offline, and every other reply code becomes unreachable.
    switch (error.code()) {
    case QNetworkReply::OperationCanceledError:
        return HostedError::cancelled();
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::BackgroundRequestNotAllowedError:
        return HostedError::offline();
    default:
        return HostedError::unreachable();
    }
}

} // namespace

HostedError::HostedError(Case value) : m_case(std::move(value)) {
    // Example: a problem with code "machine_busy" and status 409 reads "hosted error: problem
    // machine_busy (status 409)"; an agent case appends ": " and its message.
    m_what = std::string("hosted error: ") + caseName(m_case);
    if (const auto* problem = std::get_if<Problem>(&m_case)) {
        m_what += " " + problem->problem.code.toStdString() + " (status " + std::to_string(problem->problem.status) + ")";
    } else if (const auto* agent = std::get_if<Agent>(&m_case)) {
        m_what += ": " + agent->message.toStdString();
    }
}

std::optional<std::int64_t> HostedError::status() const {
    if (const auto* problem = std::get_if<Problem>(&m_case)) {
        return problem->problem.status;
    }
    return std::nullopt;
}

std::optional<QString> HostedError::code() const {
    if (const auto* problem = std::get_if<Problem>(&m_case)) {
        return problem->problem.code;
    }
    return std::nullopt;
}

HostedError HostedError::from(std::exception_ptr error) {
    // An empty exception_ptr still yields a value: an agent case with an empty message.
    if (!error) {
        return agent(QString());
    }
    // HostedError derives from std::exception, so its clause must stay ahead of the std::exception
    // one or it would be rewrapped as an agent message.
    try {
        std::rethrow_exception(error);
    } catch (const HostedError& hosted) {
        return hosted;
    } catch (const veltrune::Cancelled&) {
        return cancelled();
    } catch (const TransportError& transport) {
        return classify(transport);
    } catch (const DecodingError&) {
        return invalidResponse();
    } catch (const nlohmann::json::exception&) {
        // A JSON failure that slipped past the strict helpers is still an answer we can't read.
        return invalidResponse();
    } catch (const KeychainError&) {
        // Status 0 marks a problem the service never sent.
        return problem(HostedProblem::withCode(0, QString::fromUtf8(hostedErrorCodes::keychainUnavailable)));
    } catch (const std::exception& other) {
        return agent(QString::fromUtf8(other.what()));
    } catch (...) {
        return agent(QString());
    }
}

} // namespace veltrune
