// Reads arbitrary bytes as an agent command's output: as standard output they must decode to
// a status or throw DecodingError; as standard error they must give a message that is either
// the fallback or valid text of at most 2,000 bytes. Never a crash or a leak.
#include "hosted/json/JSONDecoding.h"
#include "hosted/local/LocalAgentStatus.h"
#include "hosted/local/StandardErrorTail.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        const auto status = veltrune::LocalAgentStatus::fromOutput(bytes);
        (void)status;
    } catch (const veltrune::DecodingError&) {
    }
    const QString fallback = QStringLiteral("fallback");
    const QString message = veltrune::standardErrorTail(bytes, fallback);
    if (message.isEmpty() || (message != fallback && message.toUtf8().size() > 2000)) {
        std::abort();
    }
    return 0;
}
