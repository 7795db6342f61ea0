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

void hold(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg) {
        // Qt cannot open the display and would abort; this launch says why and ends instead.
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
    const QtMessageHandler previous = qInstallMessageHandler(hold);
    auto app = std::make_unique<QApplication>(argc, argv);
    qInstallMessageHandler(previous);
    std::vector<HeldMessage> held;
    {
        const std::lock_guard lock(s_mutex);
        held.swap(s_held);
    }
    for (const HeldMessage& message : held) {
        const QMessageLogContext context(message.file.isNull() ? nullptr : message.file.constData(), message.line,
                                         message.function.isNull() ? nullptr : message.function.constData(),
                                         message.category.isNull() ? nullptr : message.category.constData());
        previous(message.type, context, message.text);
    }
    return app;
}

} // namespace veltrune
