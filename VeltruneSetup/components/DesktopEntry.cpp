/*
 * Decodes a desktop entry file's bytes: parse keeps only the key lines inside "[Desktop Entry]"
 * groups, passes each value through unescaped, and stores the first Type, Name, Icon and Hidden it
 * meets.
 */
#include "VeltruneSetup/components/DesktopEntry.h"

#include <QList>

namespace veltrune {

namespace {

QString unescaped(const QString& value) {
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        // A lone backslash at the very end of the value is kept as it is.
        if (c != u'\\' || i + 1 == value.size()) {
            out.append(c);
            continue;
        }
        const QChar next = value[++i];
        switch (next.unicode()) {
        case u's': out.append(u' '); break;
        case u'n': out.append(u'\n'); break;
        case u't': out.append(u'\t'); break;
        case u'r': out.append(u'\r'); break;
        case u'\\': out.append(u'\\'); break;
        // An unknown escape keeps both characters, so "\x" stays "\x".
        default:
            out.append(c);
            out.append(next);
            break;
        }
    }
    return out;
}

} // namespace

std::optional<DesktopEntry> DesktopEntry::parse(const QByteArray& bytes) {
    DesktopEntry entry;
    bool inGroup = false;
    bool found = false;
    bool haveType = false;
    bool haveName = false;
    bool haveIcon = false;
    bool haveHidden = false;
    const QList<QByteArray> lines = bytes.split('\n');
    for (QByteArray raw : lines) {
        // Lets files with CRLF line endings parse like LF ones.
        if (raw.endsWith('\r')) raw.chop(1);
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(u'#')) continue;
        if (line.startsWith(u'[')) {
            inGroup = line == QLatin1String("[Desktop Entry]");
            // A second "[Desktop Entry]" group adds its keys too, but earlier values still win.
            found = found || inGroup;
            continue;
        }
        if (!inGroup) continue;
        const qsizetype equals = line.indexOf(u'=');
        // Skips lines with no '=' (-1) and lines with an empty key ('=' first).
        if (equals <= 0) continue;
        const QString key = line.left(equals).trimmed();
        const QString value = unescaped(line.mid(equals + 1).trimmed());
        if (key == QLatin1String("Type") && !haveType) {
            entry.type = value;
            haveType = true;
        } else if (key == QLatin1String("Name") && !haveName) {
            entry.name = value;
            haveName = true;
        } else if (key == QLatin1String("Icon") && !haveIcon) {
            entry.icon = value;
            haveIcon = true;
        } else if (key == QLatin1String("Hidden") && !haveHidden) {
            // Only the exact text "true" hides; "True" or "1" leaves hidden false.
            entry.hidden = value == QLatin1String("true");
            haveHidden = true;
        }
    }
    // A group with no keys still yields an entry, with every field empty.
    if (!found) {
        return std::nullopt;
    }
    return entry;
}

} // namespace veltrune
