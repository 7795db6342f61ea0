#pragma once

#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <vector>

namespace veltrune {

// The "stepUp" member of a hosted problem: the confirmation the service wants before it
// repeats a refused request.
struct StepUpRequirement {
    // The dotted operation code, such as "machine.credential_reissue".
    QString operation;
    // The kinds of proof the service accepts, in the service's order.
    std::vector<QString> accepted;
    std::int64_t windowSeconds = 0;
    bool elevates = false;
    std::optional<QString> refused;

    // Every member but "refused" is required; a wrong type fails. Throws DecodingError.
    static StepUpRequirement decode(const nlohmann::json& json);

    bool operator==(const StepUpRequirement&) const = default;
};

} // namespace veltrune
