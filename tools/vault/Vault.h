#pragma once

#include "platform/keychain/Keychain.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace veltrune::vault {

// Every request of the helper is at most this many bytes.
inline constexpr std::size_t maxInputBytes = 16384;
// Accounts have 1 to this many user-perceived characters.
inline constexpr std::size_t maxAccountLength = 256;
// Where the agent service's secrets live, and where an older generation of them lived.
inline constexpr const char* currentService = "com.veltrune.hosted-agent.v2";
inline constexpr const char* legacyService = "com.veltrune.hosted-agent";
// The one line the helper writes on any failure.
inline constexpr std::string_view failureLine = "Veltrune Keychain operation failed\n";

// The keychain helper's logic: one request in, the output or a failure out.
//
//   "read"    the current item's data; when there is none, the legacy item's data, copied
//             into the current service first (the legacy item stays).
//   "write"   stores the secret in the current item: update, else add.
//   "repair"  nothing when the current item exists; else copies the legacy item into the
//             current service, reading it with permission to prompt.
//   "remove"  deletes the legacy and then the current item; missing ones are fine.
//
// Only repair's legacy read may prompt. Nothing is retried.
class Vault {
public:
    explicit Vault(Keychain& keychain) : m_keychain(keychain) {}

    // Handles the whole of standard input and returns what goes to standard output (empty
    // except for "read"). Throws VaultError, or the decoder's nlohmann::json::exception for
    // a request that is not one, or std::runtime_error when the account cannot be measured.
    // Input past maxInputBytes fails before anything else, the keychain untouched.
    std::string handle(std::string_view input);

private:
    std::string readItem(const std::string& account);
    void repairItem(const std::string& account);
    void removeItem(const std::string& account);

    // The item's data: the current or the legacy one, with or without permission to prompt.
    KeychainStatus read(bool legacy, bool allowInteraction, const std::string& account, std::string& data);
    // Stores the data in the current item (never the legacy one): update, else add.
    void write(const std::string& account, const std::string& data);

    Keychain& m_keychain;
};

} // namespace veltrune::vault
