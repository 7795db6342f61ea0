#pragma once

#include "hosted/client/SessionVault.h"
#include "platform/keychain/Keychain.h"

#include <QString>

#include <memory>

namespace veltrune {

// The saved session as one generic-password item of the keychain, addressed by service and
// account. No call ever prompts. Every load reads the keychain; nothing is kept in memory.
class KeychainSessionVault : public SessionVault {
public:
    KeychainSessionVault(std::shared_ptr<Keychain> keychain, QString service, QString account);

    // Absent when no item exists, and also when the item's data is not a session: such an
    // item is deleted. Any other keychain failure throws KeychainError::Unreadable.
    std::optional<HostedSession> load() override;
    // Updates the existing item, or adds one when there is none; an absent session deletes the
    // item (no item counts as success). Failures throw KeychainError::Unwritable.
    void save(const std::optional<HostedSession>& session) override;

private:
    std::shared_ptr<Keychain> m_keychain;
    const std::string m_service;
    const std::string m_account;
};

} // namespace veltrune
