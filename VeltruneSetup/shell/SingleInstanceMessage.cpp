// What a launch and the running app say to each other over the socket.
#include "VeltruneSetup/shell/SingleInstance.h"

#include <QLoggingCategory>

namespace veltrune {

Q_DECLARE_LOGGING_CATEGORY(instanceLog)

namespace {

// Keeps arguments in order, dropping any over 8 KiB of UTF-8 or holding a NUL, and stops once 16
// are kept; the count is checked only after those two checks, so with 20 arguments where the third
// is too long, the 1st, 2nd and 4th–17th are kept.
QStringList limited(const QStringList& arguments) {
    QStringList kept;
    for (const QString& argument : arguments) {
        if (argument.toUtf8().size() > SingleInstance::maximumArgumentBytes) {
            qCWarning(instanceLog, "an argument longer than 8 KiB was dropped");
            continue;
        }
        // A NUL would end it early on the socket.
        if (argument.contains(QChar(0))) {
            qCWarning(instanceLog, "an argument holding a NUL character was dropped");
            continue;
        }
        if (kept.size() == SingleInstance::maximumArguments) {
            qCWarning(instanceLog, "arguments past the 16th were dropped");
            break;
        }
        kept.append(argument);
    }
    return kept;
}

} // namespace

const QByteArray SingleInstance::acknowledgement = QByteArrayLiteral("ok\n");
const QByteArray SingleInstance::busy = QByteArrayLiteral("busy\n");

// Each argument as UTF-8 followed by a NUL, then the end byte: ["a","bc"] gives a, NUL, b, c, NUL,
// 0xFF; no arguments give the end byte alone.
QByteArray SingleInstance::encode(const QStringList& arguments) {
    QByteArray message;
    for (const QString& argument : limited(arguments)) {
        message += argument.toUtf8();
        message += '\0';
    }
    message += messageEnd;
    return message;
}

QStringList SingleInstance::decode(const QByteArray& message) {
    QStringList arguments;
    qsizetype start = 0;
    // Anything after the first end byte is ignored.
    qsizetype last = message.indexOf(messageEnd);
    if (last < 0) {
        last = message.size();
    }
    while (start < last) {
        const qsizetype end = message.indexOf('\0', start);
        if (end < 0 || end > last) {
            // A last argument without its end was cut off: not taken.
            break;
        }
        arguments.append(QString::fromUtf8(message.mid(start, end - start)));
        start = end + 1;
    }
    // Limits are applied again because the sender may not have applied them.
    return limited(arguments);
}

bool SingleInstance::complete(const QByteArray& received) {
    return received.contains(messageEnd);
}

SingleInstance::Answer SingleInstance::answer(const QByteArray& received) {
    if (received == acknowledgement) {
        return Answer::taken;
    }
    if (received == busy) {
        return Answer::busy;
    }
    // A prefix of either word is still incomplete: "bu" or nothing at all waits for more, while
    // "okay" is wrong.
    return acknowledgement.startsWith(received) || busy.startsWith(received) ? Answer::incomplete : Answer::wrong;
}

bool SingleInstance::sameUser(qintptr socketDescriptor) {
    struct ucred credentials {};
    socklen_t length = sizeof credentials;
    // A failed query or a short credentials record counts as another user.
    if (::getsockopt(static_cast<int>(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 ||
        length != sizeof credentials) {
        return false;
    }
    return credentials.uid == ::geteuid();
}

} // namespace veltrune
