// Reads arbitrary bytes as what a second launch sends the running app over its socket, and as
// what the running app answers a launch: never a crash, never more than 16 arguments nor one over
// 8 KiB, no argument holding a NUL, nothing after the end byte counted, what was read goes out
// and comes back the same, only the exact acknowledgement counts as taken and only the exact
// "busy" as turned away.
#include "VeltruneSetup/shell/SingleInstance.h"

#include <QByteArray>
#include <QLoggingCategory>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using veltrune::SingleInstance;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        QLoggingCategory::setFilterRules(QStringLiteral("veltrune.instance.warning=false"));
        return true;
    }();
    static_cast<void>(quiet);
    const QByteArray message(reinterpret_cast<const char*>(data), qsizetype(size));

    // The running app's side.
    const QStringList arguments = SingleInstance::decode(message);
    if (arguments.size() > SingleInstance::maximumArguments)
        std::abort();
    for (const QString& argument : arguments) {
        if (argument.toUtf8().size() > SingleInstance::maximumArgumentBytes || argument.contains(QChar(0)))
            std::abort();
    }
    const qsizetype end = message.indexOf(SingleInstance::messageEnd);
    if (SingleInstance::complete(message) != (end >= 0))
        std::abort();
    if (end >= 0 && SingleInstance::decode(message.left(end + 1)) != arguments)
        std::abort();
    const QByteArray again = SingleInstance::encode(arguments);
    if (!SingleInstance::complete(again) || again.count(SingleInstance::messageEnd) != 1 ||
        SingleInstance::decode(again) != arguments)
        std::abort();

    // The launch's side.
    const SingleInstance::Answer answer = SingleInstance::answer(message);
    const QByteArray& ok = SingleInstance::acknowledgement;
    const QByteArray& busy = SingleInstance::busy;
    if ((answer == SingleInstance::Answer::taken) != (message == ok))
        std::abort();
    if ((answer == SingleInstance::Answer::busy) != (message == busy))
        std::abort();
    const bool begun = (message.size() < ok.size() && ok.startsWith(message)) ||
                       (message.size() < busy.size() && busy.startsWith(message));
    if ((answer == SingleInstance::Answer::incomplete) != begun)
        std::abort();
    return 0;
}
