#pragma once

#include <QString>

#include <optional>
#include <variant>

namespace veltrune::VeltruneLinks {

// What a link that reached the app from outside (opened with the app's scheme, or pasted into
// the e-mail confirmation screen) asks for.
class Incoming {
public:
    // An e-mail confirmation link, or a bare confirmation token.
    struct VerifyEmail {
        QString token;
        bool operator==(const VerifyEmail&) const = default;
    };
    // A phone-pairing link of the app's own scheme; its parameters are not read.
    struct Pairing {
        bool operator==(const Pairing&) const = default;
    };
    // Anything else.
    struct Unknown {
        bool operator==(const Unknown&) const = default;
    };
    using Case = std::variant<VerifyEmail, Pairing, Unknown>;

    Incoming(Case value = Unknown{}) : m_case(std::move(value)) {}
    static Incoming verifyEmail(QString token) { return Incoming(VerifyEmail{std::move(token)}); }
    static Incoming pairing() { return Incoming(Pairing{}); }
    static Incoming unknown() { return Incoming(Unknown{}); }

    const Case& value() const { return m_case; }
    template <typename T>
    bool is() const {
        return std::holds_alternative<T>(m_case);
    }
    // The confirmation token of `verifyEmail`; none for the other cases.
    std::optional<QString> token() const {
        if (const auto* verify = std::get_if<VerifyEmail>(&m_case)) {
            return verify->token;
        }
        return std::nullopt;
    }

    bool operator==(const Incoming&) const = default;

private:
    Case m_case;
};

} // namespace veltrune::VeltruneLinks
