/*
 * Builds hosted problem envelopes, either from the service's JSON or from just a status and a
 * code. Members the JSON leaves out keep the struct's defaults.
 */
#include "hosted/client/HostedProblem.h"

#include "hosted/json/JSONDecoding.h"

namespace veltrune {

HostedProblem HostedProblem::decode(const nlohmann::json& json) {
    HostedProblem problem;
    // Assigned only when present, so a missing "status" stays 0 and a missing "code" keeps
    // "request_failed" instead of becoming empty.
    if (auto status = decoding::optional<std::int64_t>(json, "status")) {
        problem.status = *status;
    }
    if (auto code = decoding::optional<QString>(json, "code")) {
        problem.code = std::move(*code);
    }
    problem.detail = decoding::optional<QString>(json, "detail");
    problem.requestId = decoding::optional<QString>(json, "requestId");
    problem.stepUp = decoding::optional<StepUpRequirement>(json, "stepUp");
    return problem;
}

HostedProblem HostedProblem::withCode(std::int64_t status, QString code) {
    HostedProblem problem;
    problem.status = status;
    problem.code = std::move(code);
    return problem;
}

} // namespace veltrune
