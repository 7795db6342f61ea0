#pragma once

#include "hosted/client/ErrorCopy.h"

#include <concepts>
#include <variant>

namespace veltrune {

// Where connecting this Mac stands.
struct EnrollmentState {
    // The last attempt failed; the copy is the text to show.
    struct Failed {
        ErrorCopy copy;
        bool operator==(const Failed&) const = default;
    };
    // Nothing under way and nothing failed.
    struct Idle {
        bool operator==(const Idle&) const = default;
    };
    struct Working {
        bool operator==(const Working&) const = default;
    };
    // This Mac is connected for the signed-in user.
    struct Connected {
        bool operator==(const Connected&) const = default;
    };
    using Case = std::variant<Failed, Idle, Working, Connected>;

    EnrollmentState() = default;
    template <typename T>
        requires std::constructible_from<Case, T>
    EnrollmentState(T state) : value(std::move(state)) {} // NOLINT: implicit from a case

    static EnrollmentState failed(ErrorCopy copy) { return Failed{std::move(copy)}; }
    static EnrollmentState idle() { return Idle{}; }
    static EnrollmentState working() { return Working{}; }
    static EnrollmentState connected() { return Connected{}; }

    template <typename T>
    bool is() const {
        return std::holds_alternative<T>(value);
    }
    // The case's payload, or null when the state is another case.
    template <typename T>
    const T* as() const {
        return std::get_if<T>(&value);
    }

    Case value = Idle{};

    bool operator==(const EnrollmentState&) const = default;
};

} // namespace veltrune
