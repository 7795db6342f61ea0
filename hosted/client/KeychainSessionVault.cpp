/*
 * Keeps the signed-in session as one keychain item. Load finds the item and decodes its text into
 * a HostedSession. Save encodes the session and updates, adds or removes the item. Keychain
 * statuses other than success and item-not-found become KeychainError, while content that does not
 * decode is deleted instead of reported.
 */
#include "hosted/client/KeychainSessionVault.h"

#include "hosted/client/KeychainError.h"
#include "hosted/json/JSONDecoding.h"

namespace veltrune {

KeychainSessionVault::KeychainSessionVault(std::shared_ptr<Keychain> keychain, QString service, QString account)
    : m_keychain(std::move(keychain)), m_service(service.toStdString()), m_account(account.toStdString()) {}

std::optional<HostedSession> KeychainSessionVault::load() {
    std::string data;
    const KeychainStatus status = m_keychain->find(m_service, m_account, false, data);
    // No item is the normal signed-out state, not a failure.
    if (status == keychain_status::itemNotFound) {
        return std::nullopt;
    }
    if (status != keychain_status::success) {
        throw KeychainError::unreadable(status);
    }
    try {
        // The text is first parsed as JSON and then decoded as a session. A failure at either step
        // lands in the handler below.
        return decoding::value<HostedSession>(decoding::parse(QByteArray::fromStdString(data)));
    } catch (const DecodingError&) {
        // Content no version of the app can read: start signed out rather than fail forever.
        m_keychain->remove(m_service, m_account);
        return std::nullopt;
    }
}

void KeychainSessionVault::save(const std::optional<HostedSession>& session) {
    if (!session) {
        const KeychainStatus status = m_keychain->remove(m_service, m_account);
        // Removing an item that is already gone counts as success, so signing out twice does not
        // throw.
        if (status != keychain_status::success && status != keychain_status::itemNotFound) {
            throw KeychainError::unwritable(status);
        }
        return;
    }
    const std::string data = session->encode().toStdString();
    // Update first, so that an existing item keeps the protection it was created with.
    KeychainStatus status = m_keychain->update(m_service, m_account, data);
    // There was no item to update, so create one with the same data.
    if (status == keychain_status::itemNotFound) {
        status = m_keychain->add(m_service, m_account, data);
    }
    if (status != keychain_status::success) {
        throw KeychainError::unwritable(status);
    }
}

} // namespace veltrune
