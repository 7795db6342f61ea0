#pragma once

#include "hosted/store/LoginItemControlling.h"
#include "platform/LoginItem.h"

#include <QUrl>

#include <functional>

namespace veltrune {

// The app's login item on Linux: its autostart entry. Linux desktops share no settings page
// for the apps that open at login, so "the system settings" are the autostart folder, opened
// in the file manager. While the app runs from a place that does not last (a removable medium,
// an AppImage mount: `transient` says so, read at each call) the item is unavailable: enabling
// it writes nothing, and disabling still removes the entry.
class MainAppLoginItem : public LoginItemControlling {
public:
    MainAppLoginItem(LoginItem item, std::function<void(const QUrl&)> openURL,
                     std::function<bool()> transient = {});

    LoginItemState state() const override;
    // Throws LoginItemError when the entry cannot be written or removed.
    void setEnabled(bool enabled) override;
    void openSystemSettings() override;

private:
    LoginItem m_item;
    std::function<void(const QUrl&)> m_openURL;
    std::function<bool()> m_transient;
};

} // namespace veltrune
