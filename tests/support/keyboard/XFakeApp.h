#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

// A small X client of the test's own, standing in for the app that keys are typed into: one
// window with the test's process id as _NET_WM_PID, given the keyboard focus, that answers
// pings and turns each key press into text with the keyboard map it holds (Caps Lock making
// letters capitals, Return a line break, BackSpace deleting). It can stop taking keys after
// some characters, as an app that hangs; sit inside wrapper windows as some window managers
// nest their clients; stand in for another app instead (no _NET_WM_PID) that takes the focus
// from the first; and show a character other than the one typed. Kept free of X headers.
class XFakeApp {
public:
    struct Options {
        std::size_t takeAtMost = std::string::npos;
        // How deep below the root the window sits: 1 a child of the root, 3 inside two
        // wrapper windows.
        int depth = 1;
        // Whether the window carries the test's process id (false: another app's window).
        bool ownedByTest = true;
        // A character shown in place of another: from the `wrongAfter`-th character on, each
        // `typed` shows as `shown`.
        char typed = 0;
        char shown = 0;
        std::size_t wrongAfter = 0;
    };

    // Opens the window on the display in DISPLAY and gives it the focus; absent without one.
    static std::unique_ptr<XFakeApp> open(const Options& options);
    static std::unique_ptr<XFakeApp> open(std::size_t takeAtMost = std::string::npos) {
        Options options;
        options.takeAtMost = takeAtMost;
        return open(options);
    }
    ~XFakeApp();
    XFakeApp(const XFakeApp&) = delete;
    XFakeApp& operator=(const XFakeApp&) = delete;

    // The text typed so far.
    std::string text() const;
    long length() const;
    // Every key press that reached the window (modifiers included), and the pings answered.
    long keyPresses() const;
    long pings() const;

private:
    struct State;
    explicit XFakeApp(std::unique_ptr<State> state);
    std::unique_ptr<State> m_state;
};
