#pragma once

#include "hosted/client/HTTPHeaders.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

namespace veltrune {

// One HTTP request as the transport sends it.
struct URLRequest {
    // Whether an answer kept by a local cache may be used.
    enum class CachePolicy { useProtocolCachePolicy, reloadIgnoringLocalCacheData };
    // Which redirects the transport follows. A request that carries credentials (a bearer
    // token, a password, a refresh token, a receipt) follows none: its 3xx answer is returned
    // as the answer, so nothing it carries reaches another address.
    enum class RedirectPolicy { none, httpsToHttps };

    // Upper case: "GET", "POST", ...
    QString method = QStringLiteral("GET");
    QUrl url;
    HTTPHeaders headers;
    // Absent: the request has no body at all.
    std::optional<QByteArray> body;
    // Seconds without any progress before the request fails; the whole request, however
    // steadily it progresses, gets three times as long.
    double timeoutInterval = 60;
    CachePolicy cachePolicy = CachePolicy::useProtocolCachePolicy;
    RedirectPolicy redirects = RedirectPolicy::none;

    bool operator==(const URLRequest&) const = default;
};

} // namespace veltrune
