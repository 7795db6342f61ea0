/*
 * Decodes the status object the agent's front end prints, picking it out of a command's output as
 * the last non-empty line.
 */
#include "hosted/local/LocalAgentStatus.h"

#include "hosted/json/JSONDecoding.h"

namespace veltrune {

LocalAgentStatus::Scope LocalAgentStatus::Scope::decode(const nlohmann::json& json) {
    using namespace decoding;
    return {required<QString>(json, "id"), required<QString>(json, "label")};
}

LocalAgentStatus LocalAgentStatus::decode(const nlohmann::json& json) {
    using namespace decoding;
    // Every field except the three identifiers must be present, or decoding fails.
    return {required<bool>(json, "installed"),
            required<bool>(json, "loaded"),
            required<bool>(json, "enrolled"),
            required<QString>(json, "connectivity"),
            required<bool>(json, "browseAll"),
            required<std::vector<Scope>>(json, "scopes"),
            optional<QString>(json, "machineId"),
            optional<QString>(json, "ownerId"),
            optional<QString>(json, "installationId")};
}

LocalAgentStatus LocalAgentStatus::fromOutput(const QByteArray& output) {
    // The last piece between line feeds that is not empty.
    qsizetype end = output.size();
    while (end > 0 && output[end - 1] == '\n') {
        --end;
    }
    // For "a\n{...}\n\n", the trailing feeds are trimmed so end stops just after "}", and the
    // slice starts after the previous feed. When there is no earlier feed, lastIndexOf gives -1,
    // so begin is 0.
    const qsizetype begin = end == 0 ? 0 : output.lastIndexOf('\n', end - 1) + 1;
    // Output that is empty or holds only line feeds is handed to the parser whole.
    const QByteArray line = end == 0 ? output : output.sliced(begin, end - begin);
    return decoding::value<LocalAgentStatus>(decoding::parse(line));
}

} // namespace veltrune
