#pragma once

#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <vector>

namespace veltrune {

// A coding-agent provider that a computer's agent service found installed; one element of
// the answer of GET "/v1/machines/{id}/providers". `health` stays the text the service sent.
struct ProviderInstallation {
    struct Model {
        QString id;
        QString name;

        static Model decode(const nlohmann::json& json);

        bool operator==(const Model&) const = default;
    };

    QString id;
    QString machineId;
    QString providerId;
    QString displayLabel;
    QString health;
    QString observedAt;
    std::optional<QString> engineVersion;
    std::vector<QString> capabilities;
    std::vector<Model> models;

    static ProviderInstallation decode(const nlohmann::json& json);

    bool operator==(const ProviderInstallation&) const = default;
};

} // namespace veltrune
