// Reads arbitrary bytes as the release manifest: it either reads, with a version and links the
// app may open, or is refused as an invalid response. The text is also ordered as versions.
#include "hosted/client/HostedError.h"
#include "hosted/local/SemanticVersion.h"
#include "hosted/local/VeltruneReleaseChannel.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

bool isOpenable(const QUrl& url) { return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty(); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace veltrune;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        const ReleaseInfo info = VeltruneReleaseChannel::parse(bytes);
        check(!info.version.isEmpty());
        check(isOpenable(info.pageURL));
        check(!info.installerURL || isOpenable(*info.installerURL));
        (void)SemanticVersion::isNewer(info.version, QStringLiteral("1.0.0"));
    } catch (const HostedError& error) {
        check(error == HostedError::invalidResponse());
    }

    const QString text = QString::fromUtf8(bytes);
    const qsizetype split = text.indexOf(QLatin1Char('\n'));
    const QString first = split < 0 ? text : text.left(split);
    const QString second = split < 0 ? QString() : text.mid(split + 1);
    const bool newer = SemanticVersion::isNewer(first, second);
    // Never newer both ways, and never newer than itself.
    check(!(newer && SemanticVersion::isNewer(second, first)));
    check(!SemanticVersion::isNewer(first, first));
    return 0;
}
