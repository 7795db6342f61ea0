// Reads arbitrary bytes as the answer of "xdg-mime query default x-scheme-handler/mailto" (another
// program's output): any input gives a handler or nothing, never a crash, and a handler is always a
// plain desktop entry id that cannot name a path or pass for an option.
#include "VeltruneSetup/wizard/DesktopMailAppLauncher.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto handler = veltrune::DesktopMailAppLauncher::handlerFromQuery(bytes);
    if (!handler) {
        return 0;
    }
    const QString& id = *handler;
    if (id.isEmpty() || id.contains(u'/') || id.contains(u'\n') || id.contains(QChar(0)) ||
        id.startsWith(u'-') || id.startsWith(u'.') || !id.endsWith(QStringLiteral(".desktop")) ||
        id.contains(u' ')) {
        std::abort();
    }
    // The check is stable: the id read back names itself.
    if (veltrune::DesktopMailAppLauncher::handlerFromQuery(id.toUtf8()) != handler) {
        std::abort();
    }
    return 0;
}
