#pragma once

#include "hosted/json/JSONValue.h"

#include <QString>

#include <optional>

namespace veltrune {

// Binds a step-up confirmation to one exact request: the canonical text of its method, its
// path without the query and its body, and the SHA-256 of that text.
class StepUpBinding {
public:
    StepUpBinding() = delete;

    static QString subject(const QString& method, const QString& path, const std::optional<JSONValue>& body);
    // 64 lower-case hexadecimal digits.
    static QString hash(const QString& method, const QString& path, const std::optional<JSONValue>& body);
};

} // namespace veltrune
