#include "VeltruneSetup/components/ViewLifecycle.h"

#include <QEvent>
#include <QWidget>

namespace veltrune {

ViewLifecycle::ViewLifecycle(QWidget* view, std::function<void()> onAppear, std::function<void()> onDisappear)
    : QObject(view), m_view(view), m_viewClass(view->metaObject()), m_onAppear(std::move(onAppear)),
      m_onDisappear(std::move(onDisappear)) {
    view->installEventFilter(this);
}

ViewLifecycle::~ViewLifecycle() = default;

bool ViewLifecycle::eventFilter(QObject* watched, QEvent* event) {
    // While the view is torn down its class reads as one of its bases: from then on the callbacks
    // would run on a destroyed object.
    if (watched == m_view && !event->spontaneous() && m_view->metaObject()->inherits(m_viewClass)) {
        if (event->type() == QEvent::Show && !m_onScreen) {
            m_onScreen = true;
            if (m_onAppear)
                m_onAppear();
        } else if (event->type() == QEvent::Hide && m_onScreen) {
            m_onScreen = false;
            if (m_onDisappear)
                m_onDisappear();
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace veltrune
