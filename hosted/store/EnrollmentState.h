#pragma once

#include "hosted/client/ErrorCopy.h"
#include "hosted/store/VariantState.h"

#include <concepts>
#include <variant>

namespace veltrune {

// Where connecting this Mac stands.
struct EnrollmentState : VariantState<EnrollmentState> {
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

    Case value = Idle{};

    bool operator==(const EnrollmentState&) const = default;
};

} // namespace veltrune
