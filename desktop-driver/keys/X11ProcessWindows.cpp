#include "desktop-driver/keys/X11ProcessWindows.h"

#include <X11/Xatom.h>

#include <algorithm>

namespace veltrune::driver {

namespace {

// Deeper than any window manager nests a client, and a bound should the tree change while it
// is walked.
constexpr int maxDepth = 16;

} // namespace

X11ProcessWindows::X11ProcessWindows(Display* display, std::int32_t pid)
    : m_display(display), m_pid(pid), m_root(DefaultRootWindow(display)),
      m_pidAtom(XInternAtom(display, "_NET_WM_PID", False)),
      m_clientListAtom(XInternAtom(display, "_NET_CLIENT_LIST", False)) {}

std::optional<std::vector<unsigned long>> X11ProcessWindows::property(Window window, Atom name, Atom type,
                                                                      long most) {
    Atom actual = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::optional<std::vector<unsigned long>> values;
    if (XGetWindowProperty(m_display, window, name, 0, most, False, type, &actual, &format, &count, &after, &data) ==
            Success &&
        data != nullptr && format == 32 && actual == type) {
        const auto* list = reinterpret_cast<const unsigned long*>(data);
        values.emplace(list, list + count);
    }
    if (data != nullptr) {
        XFree(data);
    }
    return values;
}

bool X11ProcessWindows::owned(Window window) {
    if (m_known.contains(window)) {
        return true;
    }
    const auto pid = property(window, m_pidAtom, XA_CARDINAL, 1);
    const bool owned = pid && pid->size() == 1 && static_cast<std::int32_t>(pid->front()) == m_pid;
    if (owned) {
        m_known.insert(window);
    }
    return owned;
}

std::vector<Window> X11ProcessWindows::children(Window window) {
    Window root = 0;
    Window parent = 0;
    Window* list = nullptr;
    unsigned int count = 0;
    std::vector<Window> found;
    if (XQueryTree(m_display, window, &root, &parent, &list, &count) != 0 && list != nullptr) {
        found.assign(list, list + count);
    }
    if (list != nullptr) {
        XFree(list);
    }
    return found;
}

Window X11ProcessWindows::parentOf(Window window) {
    Window root = 0;
    Window parent = None;
    Window* list = nullptr;
    unsigned int count = 0;
    if (XQueryTree(m_display, window, &root, &parent, &list, &count) == 0) {
        parent = None;
    }
    if (list != nullptr) {
        XFree(list);
    }
    return parent;
}

std::vector<Window> X11ProcessWindows::windows(bool viewableOnly) {
    const auto clients = property(m_root, m_clientListAtom, XA_WINDOW, 1 << 16);
    const bool listed = clients.has_value();
    std::vector<Window> candidates = clients.value_or(std::vector<Window>{});
    const std::vector<Window> top = children(m_root);
    candidates.insert(candidates.end(), top.begin(), top.end());
    std::vector<Window> found;
    if (listed) {
        for (const Window window : candidates) {
            if (owned(window) && std::find(found.begin(), found.end(), window) == found.end()) {
                found.push_back(window);
            }
        }
    } else {
        // No list: every window of the tree, breadth first; a window of the process is not
        // looked into (its children are its own).
        std::vector<std::pair<Window, int>> queue;
        for (const Window window : top) {
            queue.emplace_back(window, 1);
        }
        for (std::size_t next = 0; next < queue.size(); ++next) {
            const auto [window, depth] = queue[next];
            if (owned(window)) {
                found.push_back(window);
            } else if (depth < maxDepth) {
                for (const Window child : children(window)) {
                    queue.emplace_back(child, depth + 1);
                }
            }
        }
    }
    if (viewableOnly) {
        std::erase_if(found, [this](Window window) {
            XWindowAttributes attributes{};
            return XGetWindowAttributes(m_display, window, &attributes) == 0 || attributes.map_state != IsViewable;
        });
    }
    return found;
}

bool X11ProcessWindows::hasFocus() {
    Window window = None;
    int revert = 0;
    XGetInputFocus(m_display, &window, &revert);
    if (window == PointerRoot) {
        // Keys go to the window under the pointer: the deepest one.
        Window under = m_root;
        for (int depth = 0; depth < maxDepth && under != None; ++depth) {
            Window root = 0;
            Window child = None;
            int rootX = 0;
            int rootY = 0;
            int x = 0;
            int y = 0;
            unsigned int mask = 0;
            if (XQueryPointer(m_display, under, &root, &child, &rootX, &rootY, &x, &y, &mask) == 0 || child == None) {
                break;
            }
            under = child;
        }
        window = under;
    }
    for (int depth = 0; depth < maxDepth && window != None && window != m_root; ++depth) {
        if (owned(window)) {
            return true;
        }
        window = parentOf(window);
    }
    return false;
}

} // namespace veltrune::driver
