#pragma once

#include "hosted/client/KeyValueStore.h"

#include <map>

namespace veltrune {

// A key-value store in memory. Texts and flags live in separate maps, so one key may hold a
// text and a flag at once.
class MemoryKeyValueStore : public KeyValueStore {
public:
    std::optional<QString> text(const QString& key) const override;
    void setText(const std::optional<QString>& value, const QString& key) override;
    bool flag(const QString& key) const override;
    void setFlag(bool value, const QString& key) override;

private:
    std::map<QString, QString> m_texts;
    std::map<QString, bool> m_flags;
};

} // namespace veltrune
