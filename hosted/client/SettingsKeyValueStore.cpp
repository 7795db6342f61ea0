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

namespace {

// Whether a stored text reads as set: "true" or "yes" in any case, or a non-zero integer.
bool textIsSet(const QString& stored) {
    const QString text = stored.trimmed();
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
        text.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0) {
        return true;
    }
    bool isNumber = false;
    const qlonglong number = text.toLongLong(&isNumber);
    return isNumber && number != 0;
}

} // namespace

bool SettingsKeyValueStore::flag(const QString& key) const {
    const QVariant value = m_settings->value(key);
    switch (value.typeId()) {
    case QMetaType::QByteArray:
        return value.toByteArray() == "true";
    case QMetaType::QString:
        return textIsSet(value.toString());
    default:
        return false;
    }
}

void SettingsKeyValueStore::setFlag(bool value, const QString& key) {
    // Byte arrays are written "@ByteArray(true)" and read back as byte arrays, so a flag
    // never reads as a text, in this process or the next; a text that starts with "@" is
    // written escaped and never reads as a flag.
    m_settings->setValue(key, value ? QByteArray("true") : QByteArray("false"));
    m_settings->sync();
}

QString SettingsKeyValueStore::filePath() const { return m_settings->fileName(); }

} // namespace veltrune
