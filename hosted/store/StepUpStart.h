#pragma once

#include "hosted/records/StepUpChallenge.h"

#include <QByteArray>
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

    // Reads the answer of a challenge request. An answer without "challengeId" but with
    // "receiptId" is a receipt; any other answer must be a whole challenge (so one with both
    // keys is a challenge). Anything else, a member of the wrong type included, throws
    // HostedError::invalidResponse.
    static StepUpStart fromAnswer(const QByteArray& answer);

    template <typename T>
    const T* as() const {
        return std::get_if<T>(&value);
    }

    Case value;

    bool operator==(const StepUpStart&) const = default;
};

} // namespace veltrune
