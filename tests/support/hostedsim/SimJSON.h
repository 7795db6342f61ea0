#pragma once

#include "tests/support/hostedsim/SimHTTPServer.h"

#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

// Small helpers of the scripted hosted service for building its answers.
namespace veltrune::test::simjson {

inline std::string text(const QString& value) {
    return value.toStdString();
}

// ISO-8601 in UTC with milliseconds, as the service writes its timestamps.
inline std::string time(const QDateTime& value) {
    return value.toUTC().toString(Qt::ISODateWithMs).toStdString();
}

inline nlohmann::json optionalTime(const std::optional<QDateTime>& value) {
    return value ? nlohmann::json(time(*value)) : nlohmann::json(nullptr);
}

// A text member of a request body, or nothing when it is missing or not a text.
inline std::optional<QString> member(const nlohmann::json& body, const char* key) {
    if (!body.is_object()) {
        return std::nullopt;
    }
    const auto found = body.find(key);
    if (found == body.end() || !found->is_string()) {
        return std::nullopt;
    }
    return QString::fromStdString(found->get<std::string>());
}

// A true/false member, or `fallback` when it is missing or not one.
inline bool flag(const nlohmann::json& body, const char* key, bool fallback) {
    const auto found = body.is_object() ? body.find(key) : body.end();
    return found != body.end() && found->is_boolean() ? found->get<bool>() : fallback;
}

inline SimHTTPServer::Response answer(const nlohmann::json& json, int status = 200) {
    return {status, QByteArray::fromStdString(json.dump()), "application/json"};
}

// The service's problem envelope.
inline SimHTTPServer::Response problem(int status, const char* code, const QString& detail) {
    return answer({{"status", status}, {"code", code}, {"detail", text(detail)}}, status);
}

} // namespace veltrune::test::simjson
