#pragma once

#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>

namespace veltrune {

// One computer shared with the account, as listed by GET "/v1/machines".
// The availability stays the text the service sent; the status texts interpret it.
struct MachineView {
    QString id;
    QString name;
    QString platform;
    QString revision;
    QString availability;
    std::optional<QString> lastSeenAt;

    static MachineView decode(const nlohmann::json& json);

    bool operator==(const MachineView&) const = default;
};

} // namespace veltrune
