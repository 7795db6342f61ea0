#pragma once

#include "hosted/store/LoginItemControlling.h"

namespace veltrune {

// A login item that needs no platform: it holds its state, switching it never fails, and
// there are no settings to open.
class FixedLoginItem : public LoginItemControlling {
public:
    explicit FixedLoginItem(LoginItemState initial) : m_state(initial) {}

    LoginItemState state() const override { return m_state; }
    void setState(LoginItemState state) { m_state = state; }
    void setEnabled(bool enabled) override { m_state = enabled ? LoginItemState::enabled : LoginItemState::disabled; }
    void openSystemSettings() override {}

private:
    LoginItemState m_state;
};

} // namespace veltrune
