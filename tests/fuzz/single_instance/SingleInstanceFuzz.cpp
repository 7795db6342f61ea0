// Reads arbitrary bytes as what a second launch sends the running app over its socket: never a
// crash, never more than 16 arguments nor one over 8 KiB, no argument holding a NUL, and what
// was read goes out and comes back the same.
#include "VeltruneSetup/shell/SingleInstance.h"

#include <QByteArray>
#include <QLoggingCategory>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        QLoggingCategory::setFilterRules(QStringLiteral("veltrune.instance.warning=false"));
        return true;
    }();
    static_cast<void>(quiet);
    const QByteArray message(reinterpret_cast<const char*>(data), qsizetype(size));
    const QStringList arguments = veltrune::SingleInstance::decode(message);
    if (arguments.size() > veltrune::SingleInstance::maximumArguments)
        std::abort();
    for (const QString& argument : arguments) {
        if (argument.toUtf8().size() > veltrune::SingleInstance::maximumArgumentBytes ||
            argument.contains(QChar(0)))
            std::abort();
    }
    if (veltrune::SingleInstance::decode(veltrune::SingleInstance::encode(arguments)) != arguments)
        std::abort();
    return 0;
}
