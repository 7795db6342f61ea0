/*
 * Serves texts and flags from two in-memory maps that nothing persists. A removed text reads back
 * as absent, and a flag never set reads back as false.
 */
#include "hosted/client/MemoryKeyValueStore.h"

namespace veltrune {

std::optional<QString> MemoryKeyValueStore::text(const QString& key) const {
    const auto found = m_texts.find(key);
    return found == m_texts.end() ? std::nullopt : std::optional(found->second);
}

void MemoryKeyValueStore::setText(const std::optional<QString>& value, const QString& key) {
    if (value) {
        m_texts[key] = *value;
    } else {
        m_texts.erase(key);
    }
}

bool MemoryKeyValueStore::flag(const QString& key) const {
    const auto found = m_flags.find(key);
    // A key missing from the map reads false, the same as one set to false.
    return found != m_flags.end() && found->second;
}

void MemoryKeyValueStore::setFlag(bool value, const QString& key) { m_flags[key] = value; }

} // namespace veltrune
