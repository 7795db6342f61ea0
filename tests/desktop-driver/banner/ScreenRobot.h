#pragma once

#include <QPoint>
#include <QRect>
#include <QString>

#include <chrono>
#include <optional>

// The person at the X display of the black-box banner tests: finds a top-level window by
// its title and moves and clicks the real pointer through the XTest extension, so the
// clicks reach the driver as any other input does.
class ScreenRobot {
public:
    // Connects to the display named by DISPLAY.
    ScreenRobot();
    ~ScreenRobot();
    ScreenRobot(const ScreenRobot&) = delete;
    ScreenRobot& operator=(const ScreenRobot&) = delete;

    bool isConnected() const;
    QRect screen() const;

    // The frame of the mapped top-level window titled `title`, if there is one now.
    std::optional<QRect> windowFrame(const QString& title) const;
    // Waits until such a window stands still at `frame`; false when the time runs out.
    bool waitForWindowAt(const QString& title, const QRect& frame, std::chrono::milliseconds timeout) const;
    // Waits until no such window is mapped.
    bool waitForNoWindow(const QString& title, std::chrono::milliseconds timeout) const;

    void moveTo(QPoint point);
    void click(QPoint point);

private:
    void* m_display = nullptr;
};
