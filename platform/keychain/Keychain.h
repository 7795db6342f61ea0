#pragma once

#include <cstdint>
#include <string>

namespace veltrune {

// Status codes of keychain calls. The logic above this layer tells apart success, "not
// found" and "anything else"; the other codes are distinct so that failures can be told
// apart in tests and diagnostics.
using KeychainStatus = std::int32_t;

namespace keychain_status {
inline constexpr KeychainStatus success = 0;
inline constexpr KeychainStatus itemNotFound = -25300;
inline constexpr KeychainStatus duplicateItem = -25299;
// The item or its collection is locked and unlocking it would need a prompt that the call
// did not allow.
inline constexpr KeychainStatus interactionNotAllowed = -25308;
// No keychain can be reached at all (no Secret Service on the session bus).
inline constexpr KeychainStatus notAvailable = -25291;
// The service or account cannot name an item (the Secret Service takes only UTF-8 text
// without NUL characters).
inline constexpr KeychainStatus invalidParameter = -50;
// The user dismissed an unlock prompt.
inline constexpr KeychainStatus userCanceled = -128;
// Any other failure of the store.
inline constexpr KeychainStatus internalError = -2070;
} // namespace keychain_status

// Generic-password items addressed by service and account, holding opaque bytes. There is
// never a plaintext fallback: without a keychain every call fails with a status.
//
// Calls are synchronous and block their caller until the keychain answers. Only find() may
// ever prompt, and only when the caller allows it.
class Keychain {
public:
    virtual ~Keychain() = default;

    // The item's data, exactly as stored. itemNotFound when there is no such item.
    virtual KeychainStatus find(const std::string& service, const std::string& account, bool allowInteraction,
                                std::string& data) = 0;
    // Replaces the data of an existing item and nothing else. itemNotFound when there is none.
    virtual KeychainStatus update(const std::string& service, const std::string& account,
                                  const std::string& data) = 0;
    // Creates a new item, readable once the user's session is unlocked and never synced
    // elsewhere. duplicateItem when one exists already.
    virtual KeychainStatus add(const std::string& service, const std::string& account, const std::string& data) = 0;
    // Deletes the item. itemNotFound when there is none.
    virtual KeychainStatus remove(const std::string& service, const std::string& account) = 0;
};

} // namespace veltrune
