/*
 * Writes, removes and reads back a freedesktop autostart entry in a directory fixed at
 * construction. setEnabled(true) builds the text through desktopEntry, which checks the program
 * path with nameable and quotes it with execArgument, then replaces the file in one step;
 * setEnabled(false) deletes it. state() rereads the file on every call and passes its text to
 * entryEnabled, so nothing but the program path and directory is kept between calls.
 */
#include "platform/LoginItem.h"

#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QString>

#include <system_error>

namespace veltrune {

namespace {

constexpr const char* entryName = "veltrune.desktop";
// An entry larger than this is not ours to read.
constexpr qint64 entryLimit = 64 * 1024;

// Refuses relative paths and any control byte or DEL, so a line break can never end the Exec line
// early and start a key of its own.
bool nameable(const std::filesystem::path& program) {
    if (!program.is_absolute()) {
        return false;
    }
    for (const char c : program.native()) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            return false;
        }
    }
    return true;
}

} // namespace

// Inside the quotes `"`, `` ` ``, `$`
// and `\` take a backslash; then, as for any string value of an entry, every backslash is
// doubled; `%` starts a field code, so it is doubled too.
QByteArray LoginItem::execArgument(const std::filesystem::path& program) {
    QByteArray quoted = "\"";
    for (const char c : program.native()) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') {
            quoted += '\\';
        }
        quoted += c;
    }
    quoted += '"';
    // The two passes must run in this order, the shell-style escapes first and the string-value
    // doubling over them: for /a$b%c the first pass gives "/a\$b%c" and the second gives
    // "/a\\$b%%c", both quotes included.
    QByteArray value;
    for (const char c : quoted) {
        if (c == '\\') {
            value += "\\\\";
        } else if (c == '%') {
            value += "%%";
        } else {
            value += c;
        }
    }
    return value;
}

LoginItem::LoginItem(std::filesystem::path program, std::filesystem::path autostartDirectory)
    : m_program(std::move(program)), m_directory(std::move(autostartDirectory)) {}

std::filesystem::path LoginItem::defaultDirectory() {
    return Paths::configHome() / "autostart";
}

std::filesystem::path LoginItem::file() const {
    return m_directory / entryName;
}

QByteArray LoginItem::desktopEntry(const std::filesystem::path& program) {
    if (!nameable(program)) {
        throw LoginItemError("The app's program path cannot be named in an autostart entry.");
    }
    return QByteArray("[Desktop Entry]\n"
                      "Type=Application\n"
                      "Name=Veltrune\n"
                      "Exec=") +
           execArgument(program) +
           "\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

LoginItem::State LoginItem::state() const {
    if (!nameable(m_program)) {
        return State::unavailable;
    }
    QFile entry(QString::fromStdString(file().string()));
    // A missing file reports size 0 and then fails to open, so it reads as disabled; an oversized
    // entry is disabled without being read, and read() stays capped even if the file grew after
    // the size check.
    if (entry.size() > entryLimit || !entry.open(QIODevice::ReadOnly)) {
        return State::disabled;
    }
    return entryEnabled(entry.read(entryLimit)) ? State::enabled : State::disabled;
}

bool LoginItem::entryEnabled(const QByteArray& text) {
    bool inMainGroup = false;
    bool sawMainGroup = false;
    for (const QByteArray& raw : text.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith('[')) {
            // Any group header switches sections, so keys under other groups are ignored, and a
            // second "[Desktop Entry]" header counts as the main group again.
            inMainGroup = line == "[Desktop Entry]";
            sawMainGroup = sawMainGroup || inMainGroup;
            continue;
        }
        if (!inMainGroup) {
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        if (equals < 0) {
            continue;
        }
        const QByteArray key = line.left(equals).trimmed();
        const QByteArray value = line.mid(equals + 1).trimmed();
        // Values are compared exactly after trimming, so "Hidden=True" leaves the entry enabled.
        if ((key == "Hidden" && value == "true") || (key == "X-GNOME-Autostart-enabled" && value == "false")) {
            return false;
        }
    }
    // Empty text, or text without a "[Desktop Entry]" group, reads as disabled.
    return sawMainGroup;
}

void LoginItem::setEnabled(bool enabled) {
    const QString path = QString::fromStdString(file().string());
    if (!enabled) {
        std::error_code error;
        // Removing a file that is not there raises no error, so disabling twice succeeds.
        std::filesystem::remove(file(), error);
        if (error) {
            throw LoginItemError("The autostart entry could not be removed: " + error.message());
        }
        return;
    }
    // Built before the folder is made, so a program that cannot be named throws before anything on
    // disk changes.
    const QByteArray text = desktopEntry(m_program);
    if (!QDir().mkpath(QString::fromStdString(m_directory.string()))) {
        throw LoginItemError("The autostart folder could not be created.");
    }
    QSaveFile entry(path);
    // QSaveFile writes elsewhere and renames only on commit, so after any failure here the
    // previous entry is still in place.
    if (!entry.open(QIODevice::WriteOnly) || entry.write(text) != text.size() || !entry.commit()) {
        throw LoginItemError("The autostart entry could not be written: " + entry.errorString().toStdString());
    }
}

} // namespace veltrune
