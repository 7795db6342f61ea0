#pragma once

#include <QObject>

#include <functional>

class QWidget;

namespace veltrune {

// Calls `onAppear` when a widget comes on screen and `onDisappear` when it leaves (it or a parent
// is hidden); the two calls alternate. Minimising a window is not leaving the screen. A widget
// destroyed while shown gets no call: its own destructor is the place for that.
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
    std::function<void()> m_onAppear;
    std::function<void()> m_onDisappear;
    bool m_onScreen = false;
};

} // namespace veltrune
