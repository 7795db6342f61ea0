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

    // Upper case: "GET", "POST", ...
    QString method = QStringLiteral("GET");
    QUrl url;
    HTTPHeaders headers;
    // Absent: the request has no body at all.
    std::optional<QByteArray> body;
    // Seconds without an answer before the request fails.
    double timeoutInterval = 60;
    CachePolicy cachePolicy = CachePolicy::useProtocolCachePolicy;

    bool operator==(const URLRequest&) const = default;
};

} // namespace veltrune
