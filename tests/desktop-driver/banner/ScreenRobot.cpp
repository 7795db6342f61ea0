/*
 * Drives an X display from a test through one Xlib connection, opened in the constructor and kept
 * as an untyped handle that every query and injected event uses. Window lookups list the root
 * window's direct children and keep the first one that is viewable and carries the wanted WM name.
 * The waiting helpers poll that lookup every 20 ms until a steady_clock deadline. Pointer motion
 * and button presses go through XTest and are flushed with XSync, so they reach the server before
 * the call returns. The constructor also installs a process-wide handler that swallows X errors.
 */
#include "ScreenRobot.h"

#include <QThread>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace {

Display* display(void* handle) { return static_cast<Display*>(handle); }

// Reads WM_NAME as nitems bytes of UTF-8 and compares it with title, freeing the property only
// after the comparison; a window with no name never matches.
bool titled(Display* connection, Window window, const QString& title) {
    XTextProperty name{};
    if (XGetWMName(connection, window, &name) == 0 || name.value == nullptr) {
        return false;
    }
    const bool same = QString::fromUtf8(reinterpret_cast<const char*>(name.value), int(name.nitems)) == title;
    XFree(name.value);
    return same;
}

// Windows come and go while the robot looks at them: a window destroyed between listing and
// reading it is a BadWindow error, which Xlib's default handler answers by ending the process.
int ignoreError(Display*, XErrorEvent*) { return 0; }

} // namespace

// XOpenDisplay yields null when DISPLAY names no reachable server, and isConnected reports that;
// callers check it first, since the other methods use the handle unchecked.
ScreenRobot::ScreenRobot() : m_display(XOpenDisplay(nullptr)) { XSetErrorHandler(ignoreError); }

ScreenRobot::~ScreenRobot() {
    if (m_display != nullptr) {
        XCloseDisplay(display(m_display));
    }
}

bool ScreenRobot::isConnected() const { return m_display != nullptr; }

QRect ScreenRobot::screen() const {
    Display* connection = display(m_display);
    const int number = DefaultScreen(connection);
    return {0, 0, DisplayWidth(connection, number), DisplayHeight(connection, number)};
}

std::optional<QRect> ScreenRobot::windowFrame(const QString& title) const {
    Display* connection = display(m_display);
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(connection, DefaultRootWindow(connection), &root, &parent, &children, &count) == 0) {
        return std::nullopt;
    }
    std::optional<QRect> frame;
    // The loop stops at the first match, so when several windows share a title, the first one
    // listed by XQueryTree wins.
    for (unsigned int index = 0; index < count && !frame; ++index) {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(connection, children[index], &attributes) != 0 &&
            attributes.map_state == IsViewable && titled(connection, children[index], title)) {
            // Attributes x and y are relative to the parent, which for a child of the root means
            // screen coordinates.
            frame = QRect(attributes.x, attributes.y, attributes.width, attributes.height);
        }
    }
    if (children != nullptr) {
        XFree(children);
    }
    return frame;
}

bool ScreenRobot::waitForWindowAt(const QString& title, const QRect& frame,
                                  std::chrono::milliseconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int stillFor = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        // Any poll that sees another frame, or no window, resets the count to 0. Success therefore
        // needs five polls in a row, about 100 ms, exactly at frame; a window that is still
        // sliding keeps restarting the count.
        stillFor = windowFrame(title) == frame ? stillFor + 1 : 0;
        if (stillFor == 5) {
            return true;
        }
        QThread::msleep(20);
    }
    return false;
}

bool ScreenRobot::waitForNoWindow(const QString& title, std::chrono::milliseconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (!windowFrame(title)) {
            return true;
        }
        QThread::msleep(20);
    }
    return false;
}

void ScreenRobot::moveTo(QPoint point) {
    Display* connection = display(m_display);
    // CurrentTime lets the server stamp the event itself; XSync waits until the server has
    // processed it.
    XTestFakeMotionEvent(connection, DefaultScreen(connection), point.x(), point.y(), CurrentTime);
    XSync(connection, False);
}

void ScreenRobot::click(QPoint point) {
    Display* connection = display(m_display);
    moveTo(point);
    // Moves first, then presses and releases button 1, syncing after each step, so the whole click
    // has reached the server before click returns.
    XTestFakeButtonEvent(connection, Button1, True, CurrentTime);
    XSync(connection, False);
    XTestFakeButtonEvent(connection, Button1, False, CurrentTime);
    XSync(connection, False);
}
