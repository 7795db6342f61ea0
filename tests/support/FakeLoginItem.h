#pragma once

#include "hosted/store/LoginItemControlling.h"

#include <QString>

#include <optional>
#include <vector>

namespace veltrune::test {

// An in-memory login item. Switching it sets `current` to enabled or disabled unless
// `refusal` is set, when it throws std::runtime_error with that text and changes nothing.
class FakeLoginItem : public LoginItemControlling {
public:
    LoginItemState current = LoginItemState::disabled;
    std::optional<QString> refusal;

    // Every setEnabled() call, refused ones included.
    const std::vector<bool>& switches() const { return m_switches; }
    int settingsOpened() const { return m_settingsOpened; }

    LoginItemState state() const override { return current; }
    void setEnabled(bool enabled) override;
    void openSystemSettings() override { ++m_settingsOpened; }

private:
    std::vector<bool> m_switches;
    int m_settingsOpened = 0;
};

} // namespace veltrune::test
