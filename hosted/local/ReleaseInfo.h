#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace veltrune {

// A release of the app as the release manifest announces it.
struct ReleaseInfo {
    // The version text exactly as published (not trimmed, not checked for form).
    QString version;
    // The release page: notes and download.
    QUrl pageURL;
    // The installer to download; absent when the manifest offers none that can be opened.
    std::optional<QUrl> installerURL;

    bool operator==(const ReleaseInfo&) const = default;
};

} // namespace veltrune
