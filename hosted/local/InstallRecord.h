#pragma once

#include <QString>

#include <nlohmann/json_fwd.hpp>

namespace veltrune {

// The agent service's "install.json", written by its installer. Only "repoRoot" is read.
struct InstallRecord {
    // The folder the service is installed in; its front end is "bin/veltrune" under it.
    QString repoRoot;

    static InstallRecord decode(const nlohmann::json& json);

    bool operator==(const InstallRecord&) const = default;
};

} // namespace veltrune
