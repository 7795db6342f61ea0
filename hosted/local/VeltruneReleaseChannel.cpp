#include "hosted/local/VeltruneReleaseChannel.h"

#include "hosted/client/HostedError.h"
#include "hosted/json/JSONDecoding.h"
#include "hosted/client/ProductSite.h"

#include <exception>
#include <utility>

namespace veltrune {

namespace {

// One downloadable file of the release.
struct Artifact {
    QString url;

    static Artifact decode(const nlohmann::json& json) { return {decoding::required<QString>(json, "url")}; }
};

struct Manifest {
    QString version;
    std::optional<Artifact> pkg;
    std::optional<Artifact> dmg;
    QString notesUrl;

    static Manifest decode(const nlohmann::json& json) {
        using namespace decoding;
        return {
            .version = required<QString>(json, "version"),
            .pkg = optional<Artifact>(json, "pkg"),
            .dmg = optional<Artifact>(json, "dmg"),
            .notesUrl = required<QString>(json, "notesUrl"),
        };
    }
};

// A link from the manifest is offered only when it is a well-formed https address with a host:
// the app opens it in the browser, and nothing else may come in that way.
std::optional<QUrl> openableLink(const QString& text) {
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QStringLiteral("https") || url.host().isEmpty()) {
        return std::nullopt;
    }
    return url;
}

} // namespace

VeltruneReleaseChannel::VeltruneReleaseChannel(std::shared_ptr<HTTPTransport> transport)
    : m_transport(std::move(transport)) {}

const QUrl& VeltruneReleaseChannel::latestURL() {
    static const QUrl url = ProductSite::page(QStringLiteral("/downloads/latest.json"));
    return url;
}

ReleaseInfo VeltruneReleaseChannel::parse(const QByteArray& body) {
    Manifest manifest;
    try {
        manifest = Manifest::decode(decoding::object(decoding::parse(body)));
    } catch (const DecodingError&) {
        throw HostedError::invalidResponse();
    }
    if (manifest.version.isEmpty()) {
        throw HostedError::invalidResponse();
    }
    const std::optional<QUrl> page = openableLink(manifest.notesUrl);
    if (!page) {
        throw HostedError::invalidResponse();
    }
    std::optional<QUrl> installer;
    for (const std::optional<Artifact>& artifact : {manifest.pkg, manifest.dmg}) {
        if (artifact && (installer = openableLink(artifact->url))) {
            break;
        }
    }
    return ReleaseInfo{manifest.version, *page, installer};
}

QCoro::Task<ReleaseInfo> VeltruneReleaseChannel::latest() {
    // Held here so the transport outlives the request even if the channel goes first.
    const std::shared_ptr<HTTPTransport> transport = m_transport;
    URLRequest request;
    request.method = QStringLiteral("GET");
    request.url = m_manifest;
    request.timeoutInterval = 15;
    request.cachePolicy = URLRequest::CachePolicy::reloadIgnoringLocalCacheData;
    // The manifest carries no credentials; the download site may move it, over https only.
    request.redirects = URLRequest::RedirectPolicy::httpsToHttps;
    request.headers.setValue("application/json", "Accept");
    request.headers.setValue("Veltrune-macOS", "User-Agent");

    HTTPTransport::Result result;
    try {
        result = co_await transport->send(std::move(request), CancelToken());
    } catch (...) {
        throw HostedError::from(std::current_exception());
    }
    const int status = result.response.statusCode;
    if (status == 404) {
        throw HostedError::problem(HostedProblem::withCode(status, QStringLiteral("update_unavailable")));
    }
    if (status != 200) {
        throw HostedError::problem(HostedProblem::withCode(status, QStringLiteral("server_error")));
    }
    co_return parse(result.data);
}

} // namespace veltrune
