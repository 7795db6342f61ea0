#pragma once

#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>

namespace veltrune {

// The hosted service's health answer.
struct HostedHealth {
    bool ok = false;
    QString service;
    // Whether the service can send e-mail, so that new accounts can be created.
    bool emailDeliveryConfigured = false;
    std::optional<QString> version;

    static HostedHealth decode(const nlohmann::json& json);

    bool operator==(const HostedHealth&) const = default;
};

} // namespace veltrune
