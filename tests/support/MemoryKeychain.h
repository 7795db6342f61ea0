#pragma once

#include "platform/keychain/Keychain.h"

#include <map>
#include <optional>
#include <string>
#include <utility>

namespace veltrune::test {

// A keychain in memory, for tests: items by service and account, every call counted, and a
// status that can be forced for each operation to play a locked or missing keychain.
class MemoryKeychain : public Keychain {
public:
    enum class Operation { Find, Update, Add, Remove };

    KeychainStatus find(const std::string& service, const std::string& account, bool allowInteraction,
                        std::string& data) override;
    KeychainStatus update(const std::string& service, const std::string& account, const std::string& data) override;
    KeychainStatus add(const std::string& service, const std::string& account, const std::string& data) override;
    KeychainStatus remove(const std::string& service, const std::string& account) override;

    // Every later call of the operation fails with the status (until cleared with nullopt).
    void failWith(Operation operation, std::optional<KeychainStatus> status) { m_failures[operation] = status; }
    // Items that are "locked": find without interaction gives interactionNotAllowed.
    void lock(const std::string& service, const std::string& account) { m_locked[{service, account}] = true; }

    std::optional<std::string> item(const std::string& service, const std::string& account) const;
    void setItem(const std::string& service, const std::string& account, std::string data) {
        m_items[{service, account}] = std::move(data);
    }
    int calls(Operation operation) const;
    int totalCalls() const;
    // Whether the last find of the item allowed interaction.
    bool lastFindAllowedInteraction() const { return m_lastFindAllowedInteraction; }

private:
    using Key = std::pair<std::string, std::string>;
    std::optional<KeychainStatus> forced(Operation operation);

    std::map<Key, std::string> m_items;
    std::map<Key, bool> m_locked;
    std::map<Operation, std::optional<KeychainStatus>> m_failures;
    std::map<Operation, int> m_calls;
    bool m_lastFindAllowedInteraction = false;
};

} // namespace veltrune::test
