#include "hosted/client/SettingsKeyValueStore.h"

#include "platform/Paths.h"

#include <QSettings>

namespace veltrune {

SettingsKeyValueStore::SettingsKeyValueStore()
    : SettingsKeyValueStore(QString::fromStdString((Paths::settingsDirectory() / "settings.ini").string())) {}

SettingsKeyValueStore::SettingsKeyValueStore(const QString& filePath)
    : m_settings(std::make_unique<QSettings>(filePath, QSettings::IniFormat)) {}

SettingsKeyValueStore::~SettingsKeyValueStore() = default;

std::optional<QString> SettingsKeyValueStore::text(const QString& key) const {
    const QVariant value = m_settings->value(key);
    if (value.typeId() != QMetaType::QString) {
        return std::nullopt;
    }
    return value.toString();
}

void SettingsKeyValueStore::setText(const std::optional<QString>& value, const QString& key) {
    if (value) {
        m_settings->setValue(key, *value);
    } else {
        m_settings->remove(key);
    }
    m_settings->sync();
}

bool SettingsKeyValueStore::flag(const QString& key) const {
    const QVariant value = m_settings->value(key);
    if (value.typeId() == QMetaType::Bool) {
        return value.toBool();
    }
    if (value.typeId() != QMetaType::QString) {
        return false;
    }
    const QString text = value.toString().trimmed();
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
        text.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0) {
        return true;
    }
    bool isNumber = false;
    const qlonglong number = text.toLongLong(&isNumber);
    return isNumber && number != 0;
}

void SettingsKeyValueStore::setFlag(bool value, const QString& key) {
    m_settings->setValue(key, value);
    m_settings->sync();
}

QString SettingsKeyValueStore::filePath() const { return m_settings->fileName(); }

} // namespace veltrune
