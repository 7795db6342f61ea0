/*
 * Builds the agent's folder pair from Paths' data and config homes, or from a given home folder's
 * default locations.
 */
#include "hosted/local/AgentHome.h"

#include "platform/Paths.h"

namespace veltrune {

AgentHome AgentHome::current() { return {Paths::dataHome(), Paths::configHome()}; }

AgentHome AgentHome::under(const std::filesystem::path& home) {
    return {home / ".local" / "share", home / ".config"};
}

} // namespace veltrune
