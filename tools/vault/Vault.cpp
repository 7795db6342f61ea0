/*
 * Checks the request's size, decodes it and checks the account's length in grapheme clusters, then
 * runs the named action against the keychain. Reads try the current service first and fall back to
 * the legacy one only on itemNotFound, then copy the result forward through write. Any keychain
 * status other than success becomes a VaultError through require.
 */
#include "tools/vault/Vault.h"

#include "tools/vault/GraphemeCount.h"
#include "tools/vault/Request.h"
#include "tools/vault/VaultError.h"

namespace veltrune::vault {

namespace {

const char* serviceOf(bool legacy) {
    return legacy ? legacyService : currentService;
}

void require(KeychainStatus status) {
    if (status != keychain_status::success) {
        throw VaultError(status);
    }
}

} // namespace

std::string Vault::handle(std::string_view input) {
    if (input.size() > maxInputBytes) {
        throw VaultError(VaultError::inputTooLarge);
    }
    const Request request = Request::decode(input);
    // Counting stops at limit + 1, so an account of 300 clusters yields 257 and is rejected, as is
    // an empty one (0).
    const std::size_t length = countGraphemes(request.account, maxAccountLength);
    if (length == 0 || length > maxAccountLength) {
        throw VaultError(VaultError::invalidAccount);
    }
    if (request.action == "read") {
        return readItem(request.account);
    }
    if (request.action == "write") {
        // An empty secret fails the same way as an absent or null one.
        if (!request.secret || request.secret->empty()) {
            throw VaultError(VaultError::missingSecret);
        }
        write(request.account, *request.secret);
        return {};
    }
    if (request.action == "repair") {
        repairItem(request.account);
        return {};
    }
    if (request.action == "remove") {
        removeItem(request.account);
        return {};
    }
    throw VaultError(VaultError::unknownAction);
}

std::string Vault::readItem(const std::string& account) {
    std::string data;
    // Only itemNotFound leads to the legacy fallback; any other failure is thrown at the require
    // below.
    const KeychainStatus status = read(false, false, account, data);
    if (status == keychain_status::itemNotFound) {
        require(read(true, false, account, data));
        // The secret is printed only once the current service holds it too.
        write(account, data);
        return data;
    }
    require(status);
    return data;
}

void Vault::repairItem(const std::string& account) {
    std::string data;
    const KeychainStatus status = read(false, false, account, data);
    if (status == keychain_status::itemNotFound) {
        // The one read that may ask the person at the computer to unlock the legacy item.
        require(read(true, true, account, data));
        write(account, data);
        return;
    }
    require(status);
}

void Vault::removeItem(const std::string& account) {
    // The legacy item goes first. itemNotFound is skipped, so removing nothing succeeds, but any
    // other failure stops before the current item.
    for (const bool legacy : {true, false}) {
        const KeychainStatus status = m_keychain.remove(serviceOf(legacy), account);
        if (status != keychain_status::itemNotFound) {
            require(status);
        }
    }
}

KeychainStatus Vault::read(bool legacy, bool allowInteraction, const std::string& account, std::string& data) {
    return m_keychain.find(serviceOf(legacy), account, allowInteraction, data);
}

void Vault::write(const std::string& account, const std::string& data) {
    // Only itemNotFound leads to add, so an existing item is overwritten rather than duplicated.
    const KeychainStatus updated = m_keychain.update(currentService, account, data);
    if (updated == keychain_status::itemNotFound) {
        require(m_keychain.add(currentService, account, data));
        return;
    }
    require(updated);
}

} // namespace veltrune::vault
