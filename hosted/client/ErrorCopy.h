#pragma once

#include <QString>

#include <optional>

namespace veltrune {

// An error in display form.
struct ErrorCopy {
    // The action the screen offers beside the error.
    enum class Fix { tryAgain, signIn, refresh, update, none };

    // The first line shown.
    QString title;
    // A second line of advice.
    std::optional<QString> body;
    Fix fix = Fix::tryAgain;
    // The machine-readable code behind the text; absent for offline and unreachable.
    std::optional<QString> code;
    // True when the copy reports a state rather than a failure.
    bool informational = false;

    bool operator==(const ErrorCopy&) const = default;
};

} // namespace veltrune
