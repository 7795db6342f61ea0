#pragma once

#include <chrono>
#include <memory>
#include <optional>

// A program that holds the keyboard as X11 screen lockers do: on a connection and a thread of
// its own it grabs the keyboard (on the root window, the focus left where it is) and counts
// every key press it gets while it holds it. Or one that holds only the pointer, as a menu left
// open does (the keys still go to the window with the focus). Kept free of X headers.
class XKeyboardGrabber {
public:
    enum class Device { keyboard, pointer };
    // Grabs `after` from now (at once: before returning) and lets go `holdFor` after that
    // (absent: while it lives); absent without a display.
    static std::unique_ptr<XKeyboardGrabber> start(std::chrono::milliseconds after,
                                                   std::optional<std::chrono::milliseconds> holdFor = std::nullopt,
                                                   Device device = Device::keyboard);
    ~XKeyboardGrabber();
    XKeyboardGrabber(const XKeyboardGrabber&) = delete;
    XKeyboardGrabber& operator=(const XKeyboardGrabber&) = delete;

    // Whether the grab was taken, and the key presses it got.
    bool grabbed() const;
    long keyPresses() const;

private:
    struct State;
    explicit XKeyboardGrabber(std::unique_ptr<State> state);
    std::unique_ptr<State> m_state;
};
