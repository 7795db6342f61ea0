#pragma once

#include "hosted/store/VariantState.h"

#include <QString>

#include <concepts>
#include <optional>
#include <variant>

namespace veltrune {

// How a provider's sign-in proceeds (SetupStore::signInRoute).
struct SignInRoute : VariantState<SignInRoute> {
    // Run the provider's own sign-in command in a terminal window on this computer.
    struct Terminal {
        QString command;
        bool operator==(const Terminal&) const = default;
    };
    // No automatic way: the screen shows the sign-in state's detail, when there is one.
    struct Instructions {
        std::optional<QString> detail;
        bool operator==(const Instructions&) const = default;
    };
    // The service can run a sign-in on this computer and hand the user a page to finish it.
    struct Remote {
        bool operator==(const Remote&) const = default;
    };
    using Case = std::variant<Terminal, Instructions, Remote>;

    SignInRoute() = default;
    template <typename T>
        requires std::constructible_from<Case, T>
    SignInRoute(T route) : value(std::move(route)) {} // NOLINT: implicit from a case

    static SignInRoute terminal(QString command) { return Terminal{std::move(command)}; }
    static SignInRoute instructions(std::optional<QString> detail) { return Instructions{std::move(detail)}; }
    static SignInRoute remote() { return Remote{}; }

    Case value = Instructions{};

    bool operator==(const SignInRoute&) const = default;
};

} // namespace veltrune
