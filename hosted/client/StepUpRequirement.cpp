/*
 * Decodes the "stepUp" member of a problem. The four required members throw DecodingError when
 * missing or of the wrong type, and "accepted" is read as a list of texts in the service's order.
 */
#include "hosted/client/StepUpRequirement.h"

#include "hosted/json/JSONDecoding.h"

namespace veltrune {

StepUpRequirement StepUpRequirement::decode(const nlohmann::json& json) {
    return {
        .operation = decoding::required<QString>(json, "operation"),
        .accepted = decoding::required<std::vector<QString>>(json, "accepted"),
        .windowSeconds = decoding::required<std::int64_t>(json, "windowSeconds"),
        .elevates = decoding::required<bool>(json, "elevates"),
        .refused = decoding::optional<QString>(json, "refused"),
    };
}

} // namespace veltrune
