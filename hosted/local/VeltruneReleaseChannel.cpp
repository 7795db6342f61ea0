#include "hosted/local/VeltruneReleaseChannel.h"

#include "hosted/client/HostedError.h"

#include <utility>

namespace veltrune {

VeltruneReleaseChannel::VeltruneReleaseChannel(std::shared_ptr<HTTPTransport> transport)
    : m_transport(std::move(transport)) {}

const QUrl& VeltruneReleaseChannel::latestURL() {
    static const QUrl url(QStringLiteral(VELTRUNE_SITE_ORIGIN "/downloads/latest.json"));
    return url;
}

ReleaseInfo VeltruneReleaseChannel::parse(const QByteArray&) { throw HostedError::invalidResponse(); }

QCoro::Task<ReleaseInfo> VeltruneReleaseChannel::latest() { throw HostedError::invalidResponse(); co_return {}; }

} // namespace veltrune
