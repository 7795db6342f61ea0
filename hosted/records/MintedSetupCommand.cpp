/*
 * Decodes a freshly created setup command; every field is read as required, and the command line
 * is stored as received.
 */
#include "hosted/records/MintedSetupCommand.h"

#include "hosted/json/JSONDecoding.h"

namespace veltrune {

MintedSetupCommand MintedSetupCommand::decode(const nlohmann::json& json) {
    using namespace decoding;
    return {
        .id = required<QString>(json, "id"),
        .command = required<QString>(json, "command"),
        .expiresAt = required<QString>(json, "expiresAt"),
        .revision = required<QString>(json, "revision"),
    };
}

} // namespace veltrune
