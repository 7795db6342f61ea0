#include "desktop-driver/atspi/X11AppWindows.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace veltrune::driver {

namespace {

struct Disconnect {
    void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};
using Connection = std::unique_ptr<xcb_connection_t, Disconnect>;

struct Free {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename T>
using Reply = std::unique_ptr<T, Free>;

struct Display {
    Connection connection;
    xcb_window_t root = 0;
};

std::optional<Display> openDisplay() {
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || *name == '\0') {
        return std::nullopt;
    }
    int screenNumber = 0;
    Connection connection(xcb_connect(nullptr, &screenNumber));
    if (!connection || xcb_connection_has_error(connection.get()) != 0) {
        return std::nullopt;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection.get()));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i) {
        xcb_screen_next(&screens);
    }
    if (screens.rem <= 0) {
        return std::nullopt;
    }
    const xcb_window_t root = screens.data->root;
    return Display{std::move(connection), root};
}

xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
    const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

std::vector<xcb_window_t> children(xcb_connection_t* connection, xcb_window_t window) {
    const Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr));
    if (!tree) {
        return {};
    }
    const xcb_window_t* first = xcb_query_tree_children(tree.get());
    return std::vector<xcb_window_t>(first, first + xcb_query_tree_children_length(tree.get()));
}

bool ownedBy(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t pidAtom, std::int32_t pid) {
    const Reply<xcb_get_property_reply_t> property(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr));
    if (!property || property->format != 32 || xcb_get_property_value_length(property.get()) < 4) {
        return false;
    }
    std::uint32_t owner = 0;
    std::memcpy(&owner, xcb_get_property_value(property.get()), sizeof owner);
    return static_cast<std::int32_t>(owner) == pid;
}

bool viewable(xcb_connection_t* connection, xcb_window_t window) {
    const Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr));
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

// The process's viewable top-level windows: children of the root, or their children when
// a window manager has put each client window into a frame of its own.
std::vector<xcb_window_t> windowsOf(const Display& display, std::int32_t pid) {
    xcb_connection_t* connection = display.connection.get();
    const xcb_atom_t pidAtom = atom(connection, "_NET_WM_PID");
    std::vector<xcb_window_t> found;
    if (pidAtom == XCB_ATOM_NONE || pid <= 0) {
        return found;
    }
    for (const xcb_window_t top : children(connection, display.root)) {
        if (!viewable(connection, top)) {
            continue;
        }
        if (ownedBy(connection, top, pidAtom, pid)) {
            found.push_back(top);
            continue;
        }
        for (const xcb_window_t client : children(connection, top)) {
            if (ownedBy(connection, client, pidAtom, pid)) {
                found.push_back(client);
            }
        }
    }
    return found;
}

xcb_window_t focusedWindow(xcb_connection_t* connection) {
    const Reply<xcb_get_input_focus_reply_t> focus(
        xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    return focus ? focus->focus : static_cast<xcb_window_t>(XCB_WINDOW_NONE);
}

} // namespace

bool X11AppWindows::activate(std::int32_t pid) {
    const auto display = openDisplay();
    if (!display) {
        return false;
    }
    xcb_connection_t* connection = display->connection.get();
    const std::vector<xcb_window_t> windows = windowsOf(*display, pid);
    if (windows.empty()) {
        return false;
    }
    const xcb_window_t window = windows.front();
    // Ask a window manager, when there is one, and do it ourselves for a display without.
    xcb_client_message_event_t activate{};
    activate.response_type = XCB_CLIENT_MESSAGE;
    activate.format = 32;
    activate.window = window;
    activate.type = atom(connection, "_NET_ACTIVE_WINDOW");
    activate.data.data32[0] = 2; // a request on the user's behalf
    activate.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(connection, 0, display->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&activate));
    const std::uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(connection, window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    xcb_set_input_focus(connection, XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME);
    // A round trip, so that everything has reached the server before the keys follow.
    focusedWindow(connection);
    return xcb_connection_has_error(connection) == 0;
}

bool X11AppWindows::focused(std::int32_t pid) {
    const auto display = openDisplay();
    if (!display || pid <= 0) {
        return false;
    }
    xcb_connection_t* connection = display->connection.get();
    const xcb_atom_t pidAtom = atom(connection, "_NET_WM_PID");
    xcb_window_t window = focusedWindow(connection);
    if (window == XCB_INPUT_FOCUS_POINTER_ROOT) {
        // Keys go to the top-level window under the pointer.
        const Reply<xcb_query_pointer_reply_t> pointer(
            xcb_query_pointer_reply(connection, xcb_query_pointer(connection, display->root), nullptr));
        window = pointer ? pointer->child : static_cast<xcb_window_t>(XCB_WINDOW_NONE);
    }
    // The focus may rest on a window inside the app's top-level window, or on the frame a
    // window manager put around it: look at the window, its ancestors and its children.
    for (int depth = 0; depth < 32 && window != XCB_WINDOW_NONE && window != display->root; ++depth) {
        if (ownedBy(connection, window, pidAtom, pid)) {
            return true;
        }
        for (const xcb_window_t client : children(connection, window)) {
            if (ownedBy(connection, client, pidAtom, pid)) {
                return true;
            }
        }
        const Reply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr));
        if (!tree) {
            break;
        }
        window = tree->parent;
    }
    return false;
}

} // namespace veltrune::driver
