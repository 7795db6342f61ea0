#pragma once

#include "hosted/client/StepUpRequirement.h"

#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>

namespace veltrune {

// The error envelope the hosted service sends with a failed HTTP status. Every member may be
// missing from the JSON.
struct HostedProblem {
    std::int64_t status = 0;
    QString code = QStringLiteral("request_failed");
    std::optional<QString> detail;
    std::optional<QString> requestId;
    std::optional<StepUpRequirement> stepUp;

    // Missing or null members take the defaults above; a member of the wrong type, or a
    // "stepUp" that does not decode, fails the whole envelope. Throws DecodingError.
    static HostedProblem decode(const nlohmann::json& json);

    // A problem with a status and a code and nothing else.
    static HostedProblem withCode(std::int64_t status, QString code);

    bool operator==(const HostedProblem&) const = default;
};

} // namespace veltrune
