/*
 * Holds the keyboard or the pointer of the X display on a connection of its own. start opens the
 * connection and grabs at once when the delay is zero or less; otherwise a thread waits until the
 * grab time and grabs then. The thread drains events and counts key presses until it is stopped or
 * the hold time passes, then lets go. State's atomics carry the counts and the stop request
 * between that thread and the test thread.
 */
#include "XKeyboardGrabber.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include <poll.h>

namespace {

// Xlib serves the test's connections on several threads at once.
const Status threadsReady = XInitThreads();

using Clock = std::chrono::steady_clock;

} // namespace

struct XKeyboardGrabber::State {
    Display* display = nullptr;
    Device device = Device::keyboard;
    // Set by grab on either the starting thread or the worker thread, and read by grabbed() from
    // the test thread, hence atomic.
    std::atomic<bool> taken{false};
    std::atomic<long> presses{0};
    std::atomic<bool> stop{false};
    std::thread thread;

    bool grab() {
        const Window root = DefaultRootWindow(display);
        XSelectInput(display, root, KeyPressMask);
        taken = (device == Device::keyboard
                     ? XGrabKeyboard(display, root, False, GrabModeAsync, GrabModeAsync, CurrentTime)
                     : XGrabPointer(display, root, False, ButtonPressMask, GrabModeAsync, GrabModeAsync, None, None,
                                    CurrentTime)) == GrabSuccess;
        XSync(display, False);
        return taken;
    }

    void run(Clock::time_point grabAt, std::optional<Clock::time_point> letGoAt) {
        // Sleeps one millisecond at a time so that a destructor's stop ends the wait promptly;
        // taken is already true when start grabbed at once.
        while (!stop && !taken && Clock::now() < grabAt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // A failed late grab ends the thread here, leaving grabbed() false and keyPresses() at
        // zero.
        if (!stop && !taken && !grab()) {
            return;
        }
        // Without letGoAt this runs until the destructor sets stop.
        while (!stop && (!letGoAt || Clock::now() < *letGoAt)) {
            while (XPending(display) > 0) {
                XEvent event{};
                XNextEvent(display, &event);
                presses += event.type == KeyPress ? 1 : 0;
            }
            // The 2 ms poll timeout makes stop and letGoAt get rechecked at least that often even
            // when no event arrives.
            pollfd connection{ConnectionNumber(display), POLLIN, 0};
            ::poll(&connection, 1, 2);
        }
        // Both grabs are released whichever device was taken; X ignores an ungrab of a grab this
        // client does not hold.
        XUngrabKeyboard(display, CurrentTime);
        XUngrabPointer(display, CurrentTime);
        XSync(display, False);
    }
};

std::unique_ptr<XKeyboardGrabber> XKeyboardGrabber::start(std::chrono::milliseconds after,
                                                          std::optional<std::chrono::milliseconds> holdFor,
                                                          Device device) {
    auto state = std::make_unique<State>();
    state->display = XOpenDisplay(nullptr);
    if (state->display == nullptr) {
        return nullptr;
    }
    state->device = device;
    const auto grabAt = Clock::now() + after;
    // Grabbing before returning lets the caller see grabbed() true straight away; a failure closes
    // the connection and yields nullptr.
    if (after.count() <= 0 && !state->grab()) {
        XCloseDisplay(state->display);
        return nullptr;
    }
    std::optional<Clock::time_point> letGoAt;
    if (holdFor) {
        // Counted from the later of grabAt and now: after 100 ms with holdFor 50 ms lets go about
        // 150 ms from now, while after 0 starts the hold once the immediate grab is done.
        letGoAt = std::max(grabAt, Clock::now()) + *holdFor;
    }
    // The raw pointer stays valid because the destructor joins this thread before State goes away.
    state->thread = std::thread([raw = state.get(), grabAt, letGoAt] { raw->run(grabAt, letGoAt); });
    return std::unique_ptr<XKeyboardGrabber>(new XKeyboardGrabber(std::move(state)));
}

XKeyboardGrabber::XKeyboardGrabber(std::unique_ptr<State> state) : m_state(std::move(state)) {}

XKeyboardGrabber::~XKeyboardGrabber() {
    // Stop, join, then close: the thread uses the display until it has returned.
    m_state->stop = true;
    m_state->thread.join();
    XCloseDisplay(m_state->display);
}

bool XKeyboardGrabber::grabbed() const { return m_state->taken; }

long XKeyboardGrabber::keyPresses() const { return m_state->presses; }
