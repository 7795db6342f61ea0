#pragma once

#include <QString>

#include <optional>

namespace veltrune {

// Small texts and flags under string keys. Texts and flags are looked up separately. None of
// the calls fails. Used on the main thread.
class KeyValueStore {
public:
    virtual ~KeyValueStore() = default;

    // The text stored under the key; absent when none.
    virtual std::optional<QString> text(const QString& key) const = 0;
    // Stores the text under the key; an absent value removes it.
    virtual void setText(const std::optional<QString>& value, const QString& key) = 0;
    // The flag stored under the key; false when none.
    virtual bool flag(const QString& key) const = 0;
    virtual void setFlag(bool value, const QString& key) = 0;
};

} // namespace veltrune
