#pragma once

#include "hosted/records/StepUpChallenge.h"

#include <QString>

#include <concepts>
#include <variant>

namespace veltrune {

// What the service answers when the store asks for a step-up challenge: a challenge the user
// has to answer, or a receipt granted at once.
struct StepUpStart {
    struct Challenge {
        StepUpChallenge challenge;
        bool operator==(const Challenge&) const = default;
    };
    struct Receipt {
        QString receiptId;
        bool operator==(const Receipt&) const = default;
    };
    using Case = std::variant<Challenge, Receipt>;

    template <typename T>
        requires std::constructible_from<Case, T>
    StepUpStart(T start) : value(std::move(start)) {} // NOLINT: implicit from a case

    template <typename T>
    const T* as() const {
        return std::get_if<T>(&value);
    }

    Case value;

    bool operator==(const StepUpStart&) const = default;
};

} // namespace veltrune
