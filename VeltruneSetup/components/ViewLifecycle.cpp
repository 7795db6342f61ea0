#include "VeltruneSetup/components/ViewLifecycle.h"

#include <QEvent>
#include <QWidget>

namespace veltrune {

ViewLifecycle::ViewLifecycle(QWidget* view, std::function<void()> onAppear, std::function<void()> onDisappear)
    : QObject(view), m_view(view), m_onAppear(std::move(onAppear)), m_onDisappear(std::move(onDisappear)) {
    view->installEventFilter(this);
}

ViewLifecycle::~ViewLifecycle() = default;

bool ViewLifecycle::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_view && !event->spontaneous()) {
        if (event->type() == QEvent::Show && !m_onScreen) {
            m_onScreen = true;
            if (m_onAppear) m_onAppear();
        } else if (event->type() == QEvent::Hide && m_onScreen) {
            m_onScreen = false;
            if (m_onDisappear) m_onDisappear();
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace veltrune
