/*
 * Acts as a simple X11 application for keyboard tests. open creates a window, optionally nested
 * inside plain wrapper windows, maps it, gives it input focus and starts a thread that reads the
 * display's events until the destructor stops it. That thread turns key presses into UTF-8 text,
 * counts presses and answers window-manager pings; the text is guarded by the mutex and the
 * counters are atomics, so the test's thread can read them at any time. Options cap how many
 * characters are taken and can swap one typed character for another after a given count.
 */
#include "XFakeApp.h"

#include "tests/support/keyboard/Utf8.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include <poll.h>
#include <unistd.h>

namespace {

// Xlib serves the test's connections on several threads at once.
const Status threadsReady = XInitThreads();

// Counts UTF-8 characters by skipping continuation bytes (10xxxxxx); "é!" has three bytes and two
// characters.
long characters(const std::string& text) {
    long count = 0;
    for (const char byte : text) {
        count += (static_cast<unsigned char>(byte) & 0xC0) != 0x80 ? 1 : 0;
    }
    return count;
}

} // namespace

struct XFakeApp::State {
    Display* display = nullptr;
    Window window = 0;
    Window outermost = 0;
    Atom protocols = 0;
    Atom ping = 0;
    Options options;
    // Characters appended so far, touched only on the event thread; Backspace does not lower it.
    std::size_t taken = 0;
    std::atomic<long> presses{0};
    std::atomic<long> pinged{0};
    mutable std::mutex mutex;
    std::string text;
    std::atomic<bool> stop{false};
    std::thread thread;

    // Runs on the event thread. MappingNotify refreshes Xlib's keyboard tables so later lookups
    // see a changed layout, and every KeyPress counts toward presses, even past takeAtMost or for
    // keys that add no text.
    void handle(XEvent& event) {
        if (event.type == MappingNotify) {
            XRefreshKeyboardMapping(&event.xmapping);
            return;
        }
        // A _NET_WM_PING is answered by sending the same client message back to the root window,
        // as the ping protocol expects.
        if (event.type == ClientMessage && event.xclient.message_type == protocols &&
            static_cast<Atom>(event.xclient.data.l[0]) == ping) {
            XEvent answer = event;
            answer.xclient.window = DefaultRootWindow(display);
            XSendEvent(display, answer.xclient.window, False, SubstructureNotifyMask | SubstructureRedirectMask,
                       &answer);
            XFlush(display);
            ++pinged;
            return;
        }
        if (event.type == KeyPress) {
            ++presses;
        }
        if (event.type != KeyPress || taken >= options.takeAtMost) {
            return;
        }
        // The symbol of the key's level in the event's layout group (bits 13 and 14 of the state):
        // Shift picks the second level, as the core rules say.
        KeySym symbol = NoSymbol;
        unsigned int consumed = 0;
        // Masking to Shift and the group bits keeps other modifiers, such as Control, from
        // changing the level that is looked up.
        XkbLookupKeySym(display, static_cast<KeyCode>(event.xkey.keycode),
                        event.xkey.state & (ShiftMask | 0x6000), &consumed, &symbol);
        const std::lock_guard lock(mutex);
        // Backspace removes the whole last UTF-8 character: its continuation bytes first, then its
        // lead byte.
        if (symbol == XK_BackSpace) {
            while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80) {
                text.pop_back();
            }
            if (!text.empty()) {
                text.pop_back();
            }
            return;
        }
        // Caps Lock upper-cases the symbol after the lookup, since the lookup mask leaves Lock
        // out.
        if ((event.xkey.state & LockMask) != 0) {
            KeySym lower = NoSymbol;
            KeySym upper = NoSymbol;
            XConvertCase(symbol, &lower, &upper);
            symbol = upper;
        }
        char32_t point = 0;
        if (symbol == XK_Return) {
            point = U'\n';
        } else if ((symbol >= 0x20 && symbol <= 0x7E) || (symbol >= 0xA0 && symbol <= 0xFF)) {
            point = static_cast<char32_t>(symbol);
        } else if ((symbol & 0xFF000000) == 0x01000000) {
            point = static_cast<char32_t>(symbol & 0x00FFFFFF);
        } else {
            return;  // a modifier, or a key without a symbol
        }
        ++taken;
        // Example: with typed 'a', shown 'b' and wrongAfter 2, the third and later a's are
        // recorded as b, because taken already counts the current key.
        if (options.typed != 0 && taken > options.wrongAfter && point == static_cast<char32_t>(options.typed)) {
            point = static_cast<char32_t>(options.shown);
        }
        veltrune::test::appendUtf8(text, point);
    }

    // Handles every queued event, then waits at most 20 ms for the connection to become readable,
    // so stop is noticed within about that time.
    void run() {
        while (!stop) {
            while (XPending(display) > 0) {
                XEvent event{};
                XNextEvent(display, &event);
                handle(event);
            }
            pollfd connection{ConnectionNumber(display), POLLIN, 0};
            ::poll(&connection, 1, 20);
        }
    }
};

// Returns null when no display can be opened. The wrapper windows, depth minus one of them, are
// created and mapped first, and outermost keeps the first one, directly under the root.
std::unique_ptr<XFakeApp> XFakeApp::open(const Options& options) {
    auto state = std::make_unique<State>();
    state->display = XOpenDisplay(nullptr);
    if (state->display == nullptr) {
        return nullptr;
    }
    Display* display = state->display;
    state->options = options;
    state->protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    state->ping = XInternAtom(display, "_NET_WM_PING", False);
    // Wrappers first, as a window manager's frame and the window it puts between its frame
    // and the client.
    Window parent = DefaultRootWindow(display);
    for (int level = 1; level < options.depth; ++level) {
        parent = XCreateSimpleWindow(display, parent, 0, 0, 200, 100, 0, 0, 0);
        state->outermost = state->outermost != 0 ? state->outermost : parent;
        XMapWindow(display, parent);
    }
    state->window = XCreateSimpleWindow(display, parent, 0, 0, 200, 100, 0, 0, 0);
    XSelectInput(display, state->window, KeyPressMask | StructureNotifyMask);
    if (options.ownedByTest) {
        const unsigned long pid = static_cast<unsigned long>(::getpid());
        XChangeProperty(display, state->window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(&pid), 1);
    }
    // Listing _NET_WM_PING in WM_PROTOCOLS lets a window manager ping this window.
    Atom protocols[] = {state->ping};
    XSetWMProtocols(display, state->window, protocols, 1);
    XMapRaised(display, state->window);
    if (state->outermost != 0) {
        XRaiseWindow(display, state->outermost);
    }
    XEvent event{};
    // Waits for MapNotify, selected through StructureNotifyMask, because focus can only go to a
    // viewable window.
    do {
        XNextEvent(display, &event);
    } while (event.type != MapNotify);
    XSetInputFocus(display, state->window, RevertToParent, CurrentTime);
    XSync(display, False);
    // The thread starts only after setup, so open's own event loop and the thread never read the
    // display at once; its raw pointer stays valid because the destructor joins the thread before
    // the State is freed.
    state->thread = std::thread([raw = state.get()] { raw->run(); });
    return std::unique_ptr<XFakeApp>(new XFakeApp(std::move(state)));
}

XFakeApp::XFakeApp(std::unique_ptr<State> state) : m_state(std::move(state)) {}

XFakeApp::~XFakeApp() {
    m_state->stop = true;
    m_state->thread.join();
    // Destroying the outermost wrapper also destroys its descendants, the client window included.
    XDestroyWindow(m_state->display, m_state->outermost != 0 ? m_state->outermost : m_state->window);
    XCloseDisplay(m_state->display);
}

std::string XFakeApp::text() const {
    const std::lock_guard lock(m_state->mutex);
    return m_state->text;
}

// Counts characters, not bytes, in a snapshot of the text.
long XFakeApp::length() const { return characters(text()); }

long XFakeApp::keyPresses() const { return m_state->presses; }

long XFakeApp::pings() const { return m_state->pinged; }
