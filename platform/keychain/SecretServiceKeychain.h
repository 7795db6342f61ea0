#pragma once

#include "platform/keychain/Keychain.h"

namespace veltrune {

// The keychain of a Linux session: the Secret Service on the session bus (gnome-keyring,
// KWallet and others), reached through libsecret.
//
// An item is a secret whose attributes "service" and "account" equal the call's, in any
// collection; `secret-tool lookup service S account A` finds the same items. New items go
// into the default collection. Data is stored as opaque bytes, exactly as given.
//
// Nothing ever prompts unless find() is allowed to: without that permission, an item or a
// collection that is locked gives interactionNotAllowed. With it, find() asks the Secret
// Service to unlock the item, which may show the desktop's unlock prompt; a prompt that is
// dismissed gives userCanceled.
//
// No Secret Service on the session bus (or no session bus at all) gives notAvailable from
// every call; nothing is ever kept anywhere else. A service or account that the Secret
// Service cannot carry (not UTF-8, or holding a NUL character) gives invalidParameter.
//
// Where several items match (the Secret Service does not keep them unique), find() returns
// an unlocked one, update() rewrites them all and remove() deletes them all, so that the
// pair always reads as one item.
class SecretServiceKeychain final : public Keychain {
public:
    KeychainStatus find(const std::string& service, const std::string& account, bool allowInteraction,
                        std::string& data) override;
    KeychainStatus update(const std::string& service, const std::string& account, const std::string& data) override;
    KeychainStatus add(const std::string& service, const std::string& account, const std::string& data) override;
    KeychainStatus remove(const std::string& service, const std::string& account) override;
};

} // namespace veltrune
