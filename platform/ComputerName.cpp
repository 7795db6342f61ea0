#include "platform/ComputerName.h"

#include <QFile>
#include <QSysInfo>

namespace veltrune {

namespace {

// A value of an environment-style file: a single- or double-quoted text loses its quotes
// (and, inside double quotes, the backslash escapes); a bare text is taken as it stands.
QString unquoted(const QByteArray& raw) {
    const QByteArray value = raw.trimmed();
    if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'') {
        return QString::fromUtf8(value.mid(1, value.size() - 2));
    }
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        QByteArray text;
        const QByteArray inner = value.mid(1, value.size() - 2);
        for (qsizetype i = 0; i < inner.size(); ++i) {
            if (inner[i] == '\\' && i + 1 < inner.size()) {
                ++i;
            }
            text += inner[i];
        }
        return QString::fromUtf8(text);
    }
    return QString::fromUtf8(value);
}

} // namespace

QString ComputerName::prettyHostName(const QByteArray& machineInfo) {
    for (const QByteArray& line : machineInfo.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (trimmed.startsWith("PRETTY_HOSTNAME=")) {
            return unquoted(trimmed.mid(qsizetype(sizeof("PRETTY_HOSTNAME=") - 1))).trimmed();
        }
    }
    return {};
}

QString ComputerName::current(const QString& fallback) {
    QFile info(QStringLiteral("/etc/machine-info"));
    if (info.open(QIODevice::ReadOnly)) {
        const QString pretty = prettyHostName(info.read(64 * 1024));
        if (!pretty.isEmpty()) {
            return pretty;
        }
    }
    const QString host = QSysInfo::machineHostName().trimmed();
    return host.isEmpty() ? fallback : host;
}

} // namespace veltrune
