#pragma once

#include <QString>
#include <QUrl>

namespace veltrune {

// The product's public site: the download page, the legal pages and the documentation hang
// off it. Its origin is a setting of the build (the CMake cache entry VELTRUNE_SITE_ORIGIN).
class ProductSite {
public:
    ProductSite() = delete;

    // An https origin with no path, such as "https://veltrune.com".
    static QString origin() { return QStringLiteral(VELTRUNE_SITE_ORIGIN); }

    // A page of the site: the origin followed by `path`, which begins with "/".
    static QUrl page(const QString& path) { return QUrl(origin() + path); }

    // The path of the download page.
    static QString downloadPath() { return QStringLiteral("/download"); }

    // An address as a person types it: host (with a port when the address has one) and path,
    // without the scheme ("veltrune.com/download").
    static QString typedAddress(const QUrl& url) {
        const QString port = url.port() == -1 ? QString() : QLatin1Char(':') + QString::number(url.port());
        return url.host() + port + url.path();
    }
};

} // namespace veltrune
