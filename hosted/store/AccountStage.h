#pragma once

#include "hosted/records/LoginSecondFactorChallenge.h"
#include "hosted/store/VariantState.h"

#include <QString>

#include <concepts>
#include <variant>

namespace veltrune {

// Which screen the account step shows.
struct AccountStage : VariantState<AccountStage> {
    // The create-account or sign-in form, as the account mode chooses.
    struct Form {
        bool operator==(const Form&) const = default;
    };
    // Waiting for the address given at registration to be confirmed; the address as sent.
    struct ConfirmEmail {
        QString email;
        bool operator==(const ConfirmEmail&) const = default;
    };
    // The sign-in needs a second factor.
    struct SecondFactor {
        LoginSecondFactorChallenge challenge;
        bool operator==(const SecondFactor&) const = default;
    };
    // A new account was just signed in and may add a passkey.
    struct PasskeyOffer {
        bool operator==(const PasskeyOffer&) const = default;
    };
    using Case = std::variant<Form, ConfirmEmail, SecondFactor, PasskeyOffer>;

    AccountStage() = default;
    template <typename T>
        requires std::constructible_from<Case, T>
    AccountStage(T stage) : value(std::move(stage)) {} // NOLINT: implicit from a case

    static AccountStage form() { return Form{}; }
    static AccountStage confirmEmail(QString email) { return ConfirmEmail{std::move(email)}; }
    static AccountStage secondFactor(LoginSecondFactorChallenge challenge) { return SecondFactor{std::move(challenge)}; }
    static AccountStage passkeyOffer() { return PasskeyOffer{}; }

    Case value = Form{};

    bool operator==(const AccountStage&) const = default;
};

} // namespace veltrune
