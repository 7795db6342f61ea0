/*
 * Adapts a platform LoginItem to the LoginItemControlling interface, mapping its three states onto
 * the app's own. The injected transient check runs afresh on every call and, while true, makes the
 * item unavailable. Opening the settings creates the item's directory and hands its file URL to
 * the injected opener, if one was given.
 */
#include "hosted/store/MainAppLoginItem.h"

#include <QDir>
#include <QString>

namespace veltrune {

MainAppLoginItem::MainAppLoginItem(LoginItem item, std::function<void(const QUrl&)> openURL,
                                   std::function<bool()> transient)
    : m_item(std::move(item)), m_openURL(std::move(openURL)), m_transient(std::move(transient)) {}

LoginItemState MainAppLoginItem::state() const {
    if (m_transient && m_transient()) {
        return LoginItemState::unavailable;
    }
    switch (m_item.state()) {
    case LoginItem::State::enabled: return LoginItemState::enabled;
    case LoginItem::State::disabled: return LoginItemState::disabled;
    case LoginItem::State::unavailable: return LoginItemState::unavailable;
    }
    // Reached only for a value outside the three listed states, which is reported as unavailable.
    return LoginItemState::unavailable;
}

void MainAppLoginItem::setEnabled(bool enabled) {
    // Only enabling is blocked while transient, so a disable still reaches the item and removes an
    // existing entry.
    if (enabled && m_transient && m_transient()) {
        return;
    }
    m_item.setEnabled(enabled);
}

void MainAppLoginItem::openSystemSettings() {
    const QString folder = QString::fromStdString(m_item.directory().string());
    // A folder that is not there yet cannot be shown; an empty one can.
    QDir().mkpath(folder);
    if (m_openURL) {
        m_openURL(QUrl::fromLocalFile(folder));
    }
}

} // namespace veltrune
