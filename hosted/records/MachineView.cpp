/*
 * Reads one entry of the machine list; availability and platform stay text, and lastSeenAt is the
 * only field that may be missing.
 */
#include "hosted/records/MachineView.h"

#include "hosted/json/JSONDecoding.h"

namespace veltrune {

MachineView MachineView::decode(const nlohmann::json& json) {
    using namespace decoding;
    return {
        .id = required<QString>(json, "id"),
        .name = required<QString>(json, "name"),
        .platform = required<QString>(json, "platform"),
        .revision = required<QString>(json, "revision"),
        .availability = required<QString>(json, "availability"),
        .lastSeenAt = optional<QString>(json, "lastSeenAt"),
    };
}

} // namespace veltrune
