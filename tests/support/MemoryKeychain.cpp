/*
 * Plays a keychain from maps keyed by service and account: each operation first calls forced(),
 * which counts it and may return a status set by failWith, and otherwise acts on the items; item()
 * and setItem() read and write them uncounted.
 */
#include "tests/support/MemoryKeychain.h"

namespace veltrune::test {

// Calls are counted even when a status is forced; an entry cleared with nullopt answers nullopt
// just as no entry does.
std::optional<KeychainStatus> MemoryKeychain::forced(Operation operation) {
    ++m_calls[operation];
    const auto found = m_failures.find(operation);
    return found == m_failures.end() ? std::nullopt : found->second;
}

KeychainStatus MemoryKeychain::find(const std::string& service, const std::string& account, bool allowInteraction,
                                    std::string& data) {
    // Recorded before any forced status, so a forced find still updates it.
    m_lastFindAllowedInteraction = allowInteraction;
    if (auto status = forced(Operation::Find)) {
        return *status;
    }
    const auto found = m_items.find({service, account});
    if (found == m_items.end()) {
        return keychain_status::itemNotFound;
    }
    // A locked item that does not exist still gives itemNotFound, since existence is checked
    // first.
    if (m_locked.contains({service, account}) && !allowInteraction) {
        return keychain_status::interactionNotAllowed;
    }
    // `data` is left untouched on every status but success.
    data = found->second;
    return keychain_status::success;
}

KeychainStatus MemoryKeychain::update(const std::string& service, const std::string& account,
                                      const std::string& data) {
    if (auto status = forced(Operation::Update)) {
        return *status;
    }
    // Update never creates an item, just as add never overwrites one (duplicateItem).
    const auto found = m_items.find({service, account});
    if (found == m_items.end()) {
        return keychain_status::itemNotFound;
    }
    found->second = data;
    return keychain_status::success;
}

KeychainStatus MemoryKeychain::add(const std::string& service, const std::string& account, const std::string& data) {
    if (auto status = forced(Operation::Add)) {
        return *status;
    }
    if (m_items.contains({service, account})) {
        return keychain_status::duplicateItem;
    }
    m_items[{service, account}] = data;
    return keychain_status::success;
}

KeychainStatus MemoryKeychain::remove(const std::string& service, const std::string& account) {
    if (auto status = forced(Operation::Remove)) {
        return *status;
    }
    // Removing leaves any lock mark, which applies again if the item is added back.
    return m_items.erase({service, account}) > 0 ? keychain_status::success : keychain_status::itemNotFound;
}

std::optional<std::string> MemoryKeychain::item(const std::string& service, const std::string& account) const {
    const auto found = m_items.find({service, account});
    return found == m_items.end() ? std::nullopt : std::optional(found->second);
}

int MemoryKeychain::calls(Operation operation) const {
    const auto found = m_calls.find(operation);
    return found == m_calls.end() ? 0 : found->second;
}

// Sums every operation's count, including calls that got a forced status.
int MemoryKeychain::totalCalls() const {
    int total = 0;
    for (const auto& [operation, count] : m_calls) {
        total += count;
    }
    return total;
}

} // namespace veltrune::test
