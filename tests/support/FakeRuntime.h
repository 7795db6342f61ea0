#pragma once

#include "hosted/local/RuntimeInstalling.h"
#include "tests/support/Latch.h"

#include <exception>
#include <optional>

namespace veltrune::test {

// The shipped agent service for store tests. needsInstall() answers `needed`; install()
// counts itself, waits at `hold` when one is set, then fails with `failure` when set or
// else succeeds and clears `needed`.
class FakeRuntime : public RuntimeInstalling {
public:
    bool needed = false;
    std::exception_ptr failure;
    std::optional<Latch> hold;

    int installs() const { return m_installs; }

    bool needsInstall() override { return needed; }
    QCoro::Task<void> install() override;

private:
    int m_installs = 0;
};

} // namespace veltrune::test
