#pragma once

#include <QObject>

#include <functional>

class QWidget;
struct QMetaObject;

namespace veltrune {

// Calls `onAppear` when a widget comes on screen and `onDisappear` when it leaves (it or a parent
// is hidden); the two calls alternate. Minimising a window is not leaving the screen. A widget
// destroyed while shown gets no call: its own destructor is the place for that. (A window is
// hidden by QWidget's destructor, after the destructor of the class that created the lifecycle
// has run: the callbacks, which belong to that class, are not called then. The class needs
// Q_OBJECT for this.)
class ViewLifecycle : public QObject {
    Q_OBJECT
public:
    ViewLifecycle(QWidget* view, std::function<void()> onAppear, std::function<void()> onDisappear = {});
    ~ViewLifecycle() override;

    bool isOnScreen() const { return m_onScreen; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_view;
    // The view's class when the lifecycle was made (in that class's constructor).
    const QMetaObject* m_viewClass;
    std::function<void()> m_onAppear;
    std::function<void()> m_onDisappear;
    bool m_onScreen = false;
};

// Calls `then` once, when `widget` first comes on screen (at once when it already is): work that
// needs the widget shown, such as giving it the keyboard focus, for a widget built before its
// window shows. Nothing is called when the widget is destroyed first.
void whenFirstShown(QWidget* widget, std::function<void()> then);

} // namespace veltrune
