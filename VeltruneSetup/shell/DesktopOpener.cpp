/*
 * Checks a link before passing it to an injected open function, which defaults to the desktop's
 * handler; open() opens nothing that allows() refuses.
 */
#include "VeltruneSetup/shell/DesktopOpener.h"

#include <QDesktopServices>

namespace veltrune {

DesktopOpener::DesktopOpener(bool allowLocalFiles, Open open)
    : m_allowLocalFiles(allowLocalFiles), m_open(std::move(open)) {
    if (!m_open) {
        m_open = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    }
}

bool DesktopOpener::allows(const QUrl& url) const {
    if (!url.isValid()) {
        return false;
    }
    if (url.scheme() == QLatin1String("https")) {
        return !url.host().isEmpty() && url.userInfo().isEmpty();
    }
    return m_allowLocalFiles && url.isLocalFile() && url.host().isEmpty();
}

bool DesktopOpener::open(const QUrl& url) {
    return allows(url) && m_open(url);
}

} // namespace veltrune
