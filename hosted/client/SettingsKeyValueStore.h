#pragma once

#include "hosted/client/KeyValueStore.h"

#include <memory>

class QSettings;

namespace veltrune {

// The user's settings: texts and flags in an INI file, by default "settings.ini" in the app's
// settings folder ($XDG_CONFIG_HOME/veltrune). Every change is written to the file at once.
// One key holds one value: a flag written under a key replaces its text, and the other way
// round. A flag is kept as "@ByteArray(true)" or "@ByteArray(false)", apart from every text,
// so each key answers alike before and after a restart. Only small non-secret values belong here.
class SettingsKeyValueStore : public KeyValueStore {
public:
    SettingsKeyValueStore();
    explicit SettingsKeyValueStore(const QString& filePath);
    ~SettingsKeyValueStore() override;

    // Absent when nothing, or something other than a text, is stored under the key.
    std::optional<QString> text(const QString& key) const override;
    void setText(const std::optional<QString>& value, const QString& key) override;
    // The stored flag; for a stored text, true for "true" or "yes" (any case) or a non-zero
    // integer (files written before flags were kept apart hold their flags as such texts);
    // false otherwise.
    bool flag(const QString& key) const override;
    void setFlag(bool value, const QString& key) override;

    QString filePath() const;

private:
    std::unique_ptr<QSettings> m_settings;
};

} // namespace veltrune
