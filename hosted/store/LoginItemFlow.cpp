#include "hosted/store/SetupStore.h"

#include "hosted/store/LoginItemControlling.h"

namespace veltrune {

// Not an action: no busy mark, no toast. The switch always shows what the system reports.
void SetupStore::setOpenAtLogin(bool enabled) {
    clearError(StoreArea::loginItem);
    try {
        m_env.loginItem->setEnabled(enabled);
    } catch (...) {
        // Why it was refused does not help the user; where to change it does.
        const ErrorCopy copy{QStringLiteral("macOS didn't change the login item."),
                             QStringLiteral("Open System Settings → General → Login Items to change it there."),
                             ErrorCopy::Fix::none, std::nullopt, false};
        edit(m_errors, [&copy](QHash<StoreArea, ErrorCopy>& errors) { errors.insert(StoreArea::loginItem, copy); });
    }
    setLoginItemState(m_env.loginItem->state());
}

void SetupStore::openLoginItemSettings() {
    m_env.loginItem->openSystemSettings();
}

} // namespace veltrune
