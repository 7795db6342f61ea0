#pragma once

#include <QByteArray>
#include <QString>

namespace veltrune {

// The name people know this computer by.
class ComputerName {
public:
    // The pretty host name set for the machine (PRETTY_HOSTNAME in /etc/machine-info), else
    // the host name, else `fallback`.
    static QString current(const QString& fallback = QStringLiteral("This Mac"));

    // PRETTY_HOSTNAME of a machine-info text, unquoted; empty when it has none.
    static QString prettyHostName(const QByteArray& machineInfo);
};

} // namespace veltrune
