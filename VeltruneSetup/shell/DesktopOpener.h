#pragma once

#include "platform/Opener.h"

#include <functional>

namespace veltrune {

// Opens links with the desktop's default handler (QDesktopServices). Only "https" links with a
// host are opened, and, when allowed at construction, folders and files of this computer
// ("file" links); anything else is refused.
class DesktopOpener : public Opener {
public:
    using Open = std::function<bool(const QUrl& url)>;

    // `open` defaults to QDesktopServices::openUrl.
    explicit DesktopOpener(bool allowLocalFiles = false, Open open = {});

    bool open(const QUrl& url) override;
    // Whether `url` may be opened.
    bool allows(const QUrl& url) const;

private:
    bool m_allowLocalFiles;
    Open m_open;
};

} // namespace veltrune
