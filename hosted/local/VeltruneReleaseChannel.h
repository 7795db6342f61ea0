#pragma once

#include "hosted/client/HTTPTransport.h"
#include "hosted/local/ReleaseChecking.h"

#include <QByteArray>
#include <QUrl>

#include <memory>

namespace veltrune {

// The release channel: reads the release manifest ("latest.json") on the product's download
// site. Keeps no state; every check is a fresh request that ignores any cached answer.
class VeltruneReleaseChannel : public ReleaseChecking {
public:
    explicit VeltruneReleaseChannel(std::shared_ptr<HTTPTransport> transport);

    // The manifest's address: "/downloads/latest.json" on the product's site.
    static const QUrl& latestURL();

    // Reads manifest bytes. Throws HostedError::invalidResponse for anything that is not a
    // manifest, an empty version or a release page that is not a usable link.
    static ReleaseInfo parse(const QByteArray& body);

    QCoro::Task<ReleaseInfo> latest() override;

    const std::shared_ptr<HTTPTransport>& transport() const { return m_transport; }

    // Where the manifest is read; latestURL() unless a test build points it elsewhere.
    const QUrl& manifestURL() const { return m_manifest; }
    void setManifestURL(QUrl url) { m_manifest = std::move(url); }

private:
    std::shared_ptr<HTTPTransport> m_transport;
    QUrl m_manifest = latestURL();
};

} // namespace veltrune
