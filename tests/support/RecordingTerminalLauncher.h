#pragma once

#include "platform/TerminalLauncher.h"

#include <optional>
#include <vector>

namespace veltrune::test {

// Records every terminal launch and starts none; with `refusal` set it throws
// TerminalLaunchError with that text instead (the attempt is still recorded).
class RecordingTerminalLauncher : public TerminalLauncher {
public:
    struct Launch {
        QString intro;
        QStringList command;
        QString closing;
        bool operator==(const Launch&) const = default;
    };

    std::optional<QString> refusal;

    const std::vector<Launch>& launches() const { return m_launches; }

    void launch(const QString& intro, const QStringList& command, const QString& closing) override {
        m_launches.push_back(Launch{intro, command, closing});
        if (refusal) {
            throw TerminalLaunchError(refusal->toStdString());
        }
    }

private:
    std::vector<Launch> m_launches;
};

} // namespace veltrune::test
