#include "hosted/local/VeltruneLinks.h"

namespace veltrune::VeltruneLinks {

QString scheme() { return QStringLiteral("veltrune"); }

const QUrl& apiOrigin() {
    static const QUrl url(QStringLiteral(VELTRUNE_API_ORIGIN));
    return url;
}

const QUrl& webApp() {
    static const QUrl url(QStringLiteral(VELTRUNE_WEB_APP_ORIGIN));
    return url;
}

const QUrl& download() {
    static const QUrl url(QStringLiteral(VELTRUNE_SITE_ORIGIN "/download"));
    return url;
}

const QUrl& downloadIPhone() { return download(); }
const QUrl& downloadAndroid() { return download(); }
const QUrl& terms() { return download(); }
const QUrl& privacy() { return download(); }
const QUrl& linuxInstall() { return download(); }
const QUrl& energySettings() { return download(); }

QString pairing(const QString&, const QUrl&) { return {}; }

Incoming parse(const QString&) { return Incoming::unknown(); }

QUrl providerInstall(const QString&) { return download(); }

} // namespace veltrune::VeltruneLinks
