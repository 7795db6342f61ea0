#pragma once

#include <filesystem>

namespace veltrune {

// The folders of one user that hold the agent service's files: its install record and
// installed builds under the data home, its service units under the config home.
struct AgentHome {
    // $XDG_DATA_HOME (default ~/.local/share).
    std::filesystem::path dataHome;
    // $XDG_CONFIG_HOME (default ~/.config).
    std::filesystem::path configHome;

    // The current user's folders.
    static AgentHome current();
    // The default folders of a home folder: `home`/.local/share and `home`/.config.
    static AgentHome under(const std::filesystem::path& home);

    // "veltrune" under the data home.
    std::filesystem::path applicationSupport() const { return dataHome / "veltrune"; }
    // The agent service's install record.
    std::filesystem::path installRecord() const { return applicationSupport() / "install.json"; }
    // The installed builds; "current" in it is a link whose target text is the installed build.
    std::filesystem::path versions() const { return applicationSupport() / "versions"; }
    // The user's service units, "systemd/user" under the config home.
    std::filesystem::path launchAgents() const { return configHome / "systemd" / "user"; }

    bool operator==(const AgentHome&) const = default;
};

} // namespace veltrune
