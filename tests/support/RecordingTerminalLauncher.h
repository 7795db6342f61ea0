#pragma once

#include "platform/TerminalLauncher.h"

#include <optional>
#include <vector>

namespace veltrune::test {

// Records every terminal launch and starts none; with `refusal` set it throws
// TerminalLaunchError with that text instead (the attempt is still recorded).
class RecordingTerminalLauncher : public TerminalLauncher {
public:
    std::optional<QString> refusal;

    const std::vector<TerminalScript>& launches() const { return m_launches; }

    void launch(const TerminalScript& script) override {
        m_launches.push_back(script);
        if (refusal) {
            throw TerminalLaunchError(refusal->toStdString());
        }
    }

private:
    std::vector<TerminalScript> m_launches;
};

} // namespace veltrune::test
