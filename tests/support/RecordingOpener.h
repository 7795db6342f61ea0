#pragma once

#include "platform/Opener.h"

#include <QUrl>

#include <functional>
#include <vector>

namespace veltrune::test {

// Records every link it is asked to open and opens none.
class RecordingOpener : public Opener {
public:
    // What open() answers.
    bool succeeds = true;

    const std::vector<QUrl>& opened() const { return m_opened; }

    bool open(const QUrl& url) override {
        m_opened.push_back(url);
        return succeeds;
    }

    // For the Environment's `openURL`; records into this opener, which must outlive it.
    std::function<void(const QUrl&)> function() {
        return [this](const QUrl& url) { open(url); };
    }

private:
    std::vector<QUrl> m_opened;
};

} // namespace veltrune::test
