#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

// A small X client of the test's own, standing in for the app that keys are typed into: one
// window with the test's process id as _NET_WM_PID, given the keyboard focus, that answers
// pings and turns each key press into text with the keyboard map it holds (Caps Lock making
// letters capitals, Return a line break, BackSpace deleting). It can stop taking keys after
// some characters, as an app that hangs. Kept free of X headers.
class XFakeApp {
public:
    // Opens the window on the display in DISPLAY; absent without one.
    static std::unique_ptr<XFakeApp> open(std::size_t takeAtMost = std::string::npos);
    ~XFakeApp();
    XFakeApp(const XFakeApp&) = delete;
    XFakeApp& operator=(const XFakeApp&) = delete;

    // The text typed so far.
    std::string text() const;
    long length() const;

private:
    struct State;
    explicit XFakeApp(std::unique_ptr<State> state);
    std::unique_ptr<State> m_state;
};
