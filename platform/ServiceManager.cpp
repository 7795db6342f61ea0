/*
 * Builds the argument lists for `systemctl --user` and parses what `show` prints; it runs nothing
 * itself. Every unit name comes from a label by adding ".service", so the label "x" names
 * "x.service" and the file m_unitFolder/x.service.
 */
#include "platform/ServiceManager.h"

#include <QStringDecoder>

#include <system_error>

namespace veltrune {

ServiceManager::ServiceManager(QString program, std::filesystem::path unitFolder)
    : m_program(std::move(program)), m_unitFolder(std::move(unitFolder)) {}

QString ServiceManager::defaultProgram() { return QStringLiteral("/usr/bin/systemctl"); }

QString ServiceManager::unitName(const QString& label) { return label + QStringLiteral(".service"); }

std::filesystem::path ServiceManager::unitFile(const QString& label) const {
    return m_unitFolder / unitName(label).toStdString();
}

bool ServiceManager::hasUnitFile(const QString& label) const {
    std::error_code error;
    // symlink_status does not follow the link, so a dangling or masking link still counts; the
    // error_code overload makes an unreadable folder give false instead of throwing.
    return std::filesystem::exists(std::filesystem::symlink_status(unitFile(label), error));
}

QStringList ServiceManager::printArguments(const QString& label) const {
    // Both properties are asked for in one call as a comma list; the caller receives each argument
    // separately, so no shell quoting is needed.
    return {QStringLiteral("--user"), QStringLiteral("show"), QStringLiteral("-p"),
            QStringLiteral("ActiveState,LoadState"), unitName(label)};
}

QStringList ServiceManager::enableArguments(const QString& label) const {
    return {QStringLiteral("--user"), QStringLiteral("enable"), unitName(label)};
}

QStringList ServiceManager::reloadArguments() const {
    return {QStringLiteral("--user"), QStringLiteral("daemon-reload")};
}

QStringList ServiceManager::startArguments(const QString& label) const {
    return {QStringLiteral("--user"), QStringLiteral("start"), unitName(label)};
}

QStringList ServiceManager::kickstartArguments(const QString& label) const {
    // restart also starts a unit that is stopped, which is what the kickstart row needs.
    return {QStringLiteral("--user"), QStringLiteral("restart"), unitName(label)};
}

ServiceManager::UnitState ServiceManager::parseShow(const QByteArray& output) {
    UnitState state;
    // Output that is not UTF-8 reads as no output.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(output);
    // Invalid UTF-8 leaves both fields empty, so loaded() and running() are false.
    if (decoder.hasError()) {
        return state;
    }
    for (const QString& piece : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        qsizetype begin = 0;
        qsizetype end = piece.size();
        // Only spaces and tabs are trimmed, and only around the whole line, so the name before '='
        // must match exactly: "ActiveState = active" is ignored.
        const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
        while (begin < end && blank(piece[begin])) {
            ++begin;
        }
        while (end > begin && blank(piece[end - 1])) {
            --end;
        }
        const QStringView line = QStringView(piece).sliced(begin, end - begin);
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals < 0) {
            continue;
        }
        const QStringView name = line.first(equals);
        const QString value = line.sliced(equals + 1).toString();
        // The first value of a property wins: "ActiveState=active" followed by
        // "ActiveState=failed" leaves "active"; any other property is skipped.
        if (name == QLatin1String("ActiveState") && !state.activeState) {
            state.activeState = value;
        } else if (name == QLatin1String("LoadState") && !state.loadState) {
            state.loadState = value;
        }
    }
    return state;
}

} // namespace veltrune
