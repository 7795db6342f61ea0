#include "VeltruneSetup/shell/WindowSystem.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace veltrune {

namespace {

// One of Qt's messages, held while the display is being opened.
struct HeldMessage {
    QtMsgType type;
    QByteArray file;
    int line;
    QByteArray function;
    QByteArray category;
    QString text;
};

std::mutex s_mutex;
std::vector<HeldMessage> s_held;
QByteArray s_sayOnFailure;
QtMessageHandler s_previous = nullptr;

// Hands the held messages on to `to`, in order.
void passOn(std::vector<HeldMessage> held, QtMessageHandler to) {
    for (const HeldMessage& message : held) {
        const QMessageLogContext context(message.file.isNull() ? nullptr : message.file.constData(), message.line,
                                         message.function.isNull() ? nullptr : message.function.constData(),
                                         message.category.isNull() ? nullptr : message.category.constData());
        to(message.type, context, message.text);
    }
}

bool displayNamed() {
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

void hold(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg) {
        // Qt cannot go on and would abort; this launch says why and ends instead. Without a
        // display named the one line says all; otherwise what Qt said comes first, its fatal
        // message too, as the reason may be another than the display.
        if (displayNamed()) {
            std::vector<HeldMessage> held;
            {
                const std::lock_guard lock(s_mutex);
                held.swap(s_held);
            }
            passOn(std::move(held), s_previous);
            std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
        }
        if (!s_sayOnFailure.isEmpty()) {
            std::fprintf(stderr, "%s\n", s_sayOnFailure.constData());
        }
        std::fflush(stderr);
        std::_Exit(1);
    }
    const std::lock_guard lock(s_mutex);
    s_held.push_back({type, context.file, context.line, context.function, context.category, text});
}

} // namespace

QString WindowSystem::noDisplayLine() {
    const QString display = qEnvironmentVariable("DISPLAY");
    const QString wayland = qEnvironmentVariable("WAYLAND_DISPLAY");
    if (display.isEmpty() && wayland.isEmpty()) {
        return QStringLiteral("Veltrune can't open its window: there is no display (DISPLAY is not set).");
    }
    return QStringLiteral("Veltrune can't open its window: the display %1 can't be reached.")
        .arg(display.isEmpty() ? wayland : display);
}

std::unique_ptr<QApplication> WindowSystem::open(int& argc, char** argv, const QString& sayOnFailure) {
    s_sayOnFailure = sayOnFailure.toLocal8Bit();
    s_previous = qInstallMessageHandler(hold);
    auto app = std::make_unique<QApplication>(argc, argv);
    qInstallMessageHandler(s_previous);
    std::vector<HeldMessage> held;
    {
        const std::lock_guard lock(s_mutex);
        held.swap(s_held);
    }
    passOn(std::move(held), s_previous);
    return app;
}

} // namespace veltrune
