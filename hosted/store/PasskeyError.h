#pragma once

#include <exception>

namespace veltrune {

// The failure of a passkey ceremony.
class PasskeyError : public std::exception {
public:
    enum class Kind {
        // The user dismissed the system's passkey dialog.
        cancelled,
        // No passkey on this computer matches the request.
        noCredential,
        // Every other failure, options that make no platform request included.
        failed,
    };

    explicit PasskeyError(Kind kind) : m_kind(kind) {}
    static PasskeyError cancelled() { return PasskeyError(Kind::cancelled); }
    static PasskeyError noCredential() { return PasskeyError(Kind::noCredential); }
    static PasskeyError failed() { return PasskeyError(Kind::failed); }

    Kind kind() const { return m_kind; }
    const char* what() const noexcept override;

    bool operator==(const PasskeyError& other) const { return m_kind == other.m_kind; }

private:
    Kind m_kind;
};

} // namespace veltrune
