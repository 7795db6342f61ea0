/*
 * Two helpers turn a widget's show and hide events into callbacks through event filters.
 * ViewLifecycle, a child of the view, watches the view's non-spontaneous Show and Hide events and
 * alternates its two callbacks through m_onScreen. whenFirstShown() either calls at once or
 * installs a FirstShow filter, which fires on the first Show, then removes and deletes itself.
 */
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
        // m_onScreen lets repeated Show events call onAppear only once until a Hide.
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

namespace {

class FirstShow : public QObject {
public:
    // As a child of the widget, the filter is destroyed with it and never calls then().
    FirstShow(QWidget* widget, std::function<void()> then) : QObject(widget), m_then(std::move(then)) {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parent() && event->type() == QEvent::Show) {
            // Removed before the call, so a Show raised inside then() cannot fire it again.
            watched->removeEventFilter(this);
            // The callback is moved to a local, so it stays valid while this object is only
            // scheduled for deletion.
            const std::function<void()> then = std::move(m_then);
            deleteLater();
            then();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_then;
};

} // namespace

void whenFirstShown(QWidget* widget, std::function<void()> then) {
    // A widget already visible gets the call synchronously.
    if (widget->isVisible()) {
        then();
        return;
    }
    new FirstShow(widget, std::move(then));
}

} // namespace veltrune
