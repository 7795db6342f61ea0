#pragma once

#include <QUrl>

namespace veltrune {

// Hands a link to the desktop's default handler (browser, file manager, ...). Links that come
// from outside the app are opened only when they are https; the implementation refuses the
// rest. Used on the main thread.
class Opener {
public:
    virtual ~Opener() = default;

    // Opens the link; returns false when it was refused or nothing could open it.
    virtual bool open(const QUrl& url) = 0;
};

} // namespace veltrune
