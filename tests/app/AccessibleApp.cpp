/*
 * Drives a running app for tests through the AT-SPI accessibility bus, with Xlib used for window
 * focus. AccessibleElement holds one GObject reference to an AtspiAccessible. It reads the
 * element's role, name, text, states, extents and actions, and can press, focus or set text on it.
 * AccessibleApp picks the app's root from the desktop's children by process id, walks its showing
 * elements depth first, and repeats each search until something is found, the time runs out or the
 * app has ended. Key and mouse input are synthesized through AT-SPI.
 */
#include "tests/app/AccessibleApp.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <atspi/atspi.h>

// Last: Xlib defines short macros (None, Bool, Status) that other headers use as names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace veltrune::test {

namespace {

// Takes ownership of a string returned by AT-SPI: it copies the string into a QString and frees
// the original. A null pointer gives a null QString.
QString taken(gchar* text) {
    const QString result = text != nullptr ? QString::fromUtf8(text) : QString();
    g_free(text);
    return result;
}

// Clears the error as well as reporting it, so the same GError variable can be passed to the next
// call.
bool failed(GError*& error) {
    if (error == nullptr) {
        return false;
    }
    g_clear_error(&error);
    return true;
}

// Lets the event loop run between two looks at the bus.
void pause(int milliseconds) {
    // Events are processed in slices of at most 10 ms, followed by a 5 ms sleep, so a pause can
    // run a few milliseconds past its length.
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
}

// Looks until `look` finds something or the time is up; at once when the app has ended, as
// nothing of it can come any more.
template <typename Look> auto poll(const AccessibleApp& app, int timeoutMs, Look look) -> decltype(look()) {
    // After the time runs out, one last look is made so that a result arriving during the final
    // pause is not missed. With timeoutMs 0, a failed first look is followed at once by a second
    // one, with no pause.
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        if (auto found = look()) {
            return found;
        }
        if (timer.elapsed() >= timeoutMs || !app.running()) {
            return look();
        }
        pause(100);
    }
}

// Both state nicks are required, so an element that is mapped but off screen, or visible but not
// showing, is left out.
bool isShowing(const AccessibleElement& element) {
    const QStringList states = element.states();
    return states.contains(QStringLiteral("showing")) && states.contains(QStringLiteral("visible"));
}

bool sendKey(glong value, const gchar* text, AtspiKeySynthType kind) {
    GError* error = nullptr;
    const gboolean sent = atspi_generate_keyboard_event(value, text, kind, &error);
    return !failed(error) && sent != FALSE;
}

} // namespace

// ---- AccessibleElement -------------------------------------------------------------------------

AccessibleElement::AccessibleElement(AtspiAccessible* handle) : m_handle(handle) {}

// The constructor adopts the handle without adding a reference, so it must be given a reference
// the caller owns. The destructor gives that reference back.
AccessibleElement::~AccessibleElement() {
    if (m_handle != nullptr) {
        g_object_unref(m_handle);
    }
}

// A copy takes its own reference, so each object releases exactly one.
AccessibleElement::AccessibleElement(const AccessibleElement& other)
    : m_handle(other.m_handle != nullptr ? static_cast<AtspiAccessible*>(g_object_ref(other.m_handle))
                                         : nullptr) {}

// Copy-and-swap: the old handle ends up in copy and is released when copy is destroyed.
AccessibleElement& AccessibleElement::operator=(const AccessibleElement& other) {
    if (this != &other) {
        AccessibleElement copy(other);
        std::swap(m_handle, copy.m_handle);
    }
    return *this;
}

QString AccessibleElement::role() const {
    GError* error = nullptr;
    const QString role = taken(atspi_accessible_get_role_name(m_handle, &error));
    return failed(error) ? QString() : role;
}

QString AccessibleElement::name() const {
    GError* error = nullptr;
    const QString name = taken(atspi_accessible_get_name(m_handle, &error));
    return failed(error) ? QString() : name;
}

QString AccessibleElement::description() const {
    GError* error = nullptr;
    const QString description = taken(atspi_accessible_get_description(m_handle, &error));
    return failed(error) ? QString() : description;
}

// Prefers the text interface's contents. It falls back to the name when there is no text
// interface, the count is zero or an error occurs.
QString AccessibleElement::text() const {
    AtspiText* text = atspi_accessible_get_text_iface(m_handle);
    if (text == nullptr) {
        return name();
    }
    GError* error = nullptr;
    const gint count = atspi_text_get_character_count(text, &error);
    QString contents;
    if (!failed(error) && count > 0) {
        contents = taken(atspi_text_get_text(text, 0, count, &error));
        if (failed(error)) {
            contents.clear();
        }
    }
    g_object_unref(text);
    return contents.isEmpty() ? name() : contents;
}

QStringList AccessibleElement::states() const {
    QStringList names;
    AtspiStateSet* set = atspi_accessible_get_state_set(m_handle);
    if (set == nullptr) {
        return names;
    }
    GArray* states = atspi_state_set_get_states(set);
    // The enum class is looked up once and kept for the whole process. It maps each numeric state
    // to its nick, such as "showing".
    static GEnumClass* const kinds = static_cast<GEnumClass*>(g_type_class_ref(ATSPI_TYPE_STATE_TYPE));
    for (guint index = 0; states != nullptr && index < states->len; ++index) {
        const GEnumValue* kind = g_enum_get_value(kinds, g_array_index(states, gint, index));
        if (kind != nullptr && kind->value_nick != nullptr) {
            names.append(QString::fromUtf8(kind->value_nick));
        }
    }
    if (states != nullptr) {
        g_array_free(states, TRUE);
    }
    g_object_unref(set);
    return names;
}

QRect AccessibleElement::extents() const {
    AtspiComponent* component = atspi_accessible_get_component_iface(m_handle);
    if (component == nullptr) {
        return {};
    }
    GError* error = nullptr;
    AtspiRect* rect = atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, &error);
    g_object_unref(component);
    if (failed(error) || rect == nullptr) {
        return {};
    }
    const QRect result(rect->x, rect->y, rect->width, rect->height);
    g_free(rect);
    return result;
}

// Reading stops at the first error. The names stay in index order, so a position in the list is
// the index do_action expects.
QStringList AccessibleElement::actions() const {
    QStringList names;
    AtspiAction* action = atspi_accessible_get_action_iface(m_handle);
    if (action == nullptr) {
        return names;
    }
    GError* error = nullptr;
    const gint count = atspi_action_get_n_actions(action, &error);
    for (gint index = 0; !failed(error) && index < count; ++index) {
        names.append(taken(atspi_action_get_action_name(action, index, &error)));
    }
    g_object_unref(action);
    return names;
}

// The wanted names are tried in this order, and the first one present is performed. For example,
// with actions ["click", "press"], "press" at index 1 is done.
bool AccessibleElement::press() const {
    const QStringList names = actions();
    for (const char* wanted : {"press", "click", "activate", "toggle", "jump"}) {
        for (qsizetype index = 0; index < names.size(); ++index) {
            if (names[index].compare(QLatin1String(wanted), Qt::CaseInsensitive) != 0) {
                continue;
            }
            AtspiAction* action = atspi_accessible_get_action_iface(m_handle);
            GError* error = nullptr;
            const gboolean done = atspi_action_do_action(action, static_cast<gint>(index), &error);
            g_object_unref(action);
            return !failed(error) && done != FALSE;
        }
    }
    return false;
}

bool AccessibleElement::focus() const {
    AtspiComponent* component = atspi_accessible_get_component_iface(m_handle);
    if (component == nullptr) {
        return false;
    }
    GError* error = nullptr;
    const gboolean done = atspi_component_grab_focus(component, &error);
    g_object_unref(component);
    return !failed(error) && done != FALSE;
}

bool AccessibleElement::setText(const QString& text) const {
    AtspiEditableText* editable = atspi_accessible_get_editable_text_iface(m_handle);
    if (editable == nullptr) {
        return false;
    }
    GError* error = nullptr;
    const gboolean done = atspi_editable_text_set_text_contents(editable, text.toUtf8().constData(), &error);
    g_object_unref(editable);
    return !failed(error) && done != FALSE;
}

// A child that fails is skipped. Because failed clears the error, the loop goes on to the next
// index.
std::vector<AccessibleElement> AccessibleElement::children() const {
    std::vector<AccessibleElement> result;
    GError* error = nullptr;
    const gint count = atspi_accessible_get_child_count(m_handle, &error);
    if (failed(error)) {
        return result;
    }
    for (gint index = 0; index < count; ++index) {
        AtspiAccessible* child = atspi_accessible_get_child_at_index(m_handle, index, &error);
        if (failed(error) || child == nullptr) {
            continue;
        }
        result.emplace_back(child);
    }
    return result;
}

// ---- AccessibleApp -----------------------------------------------------------------------------

bool AccessibleApp::initialise() {
    // The static lambda runs once per process, and its result is cached, failure included.
    static const bool ready = [] {
        if (atspi_init() < 0) {
            return false;
        }
        // A question to the app gets 800 ms by default, and then fails as if the element had no
        // role, name or action: an app on a machine whose every core is busy can take longer to
        // answer. The walk registers no key listener, so a longer wait delays no key.
        atspi_set_timeout(5000, 15000);
        return true;
    }();
    return ready;
}

// The desktop's children are the apps on the bus, matched here by the process id.
std::optional<AccessibleElement> AccessibleApp::root(int timeoutMs) {
    return poll(*this, timeoutMs, [this]() -> std::optional<AccessibleElement> {
        AccessibleElement desktop(atspi_get_desktop(0));
        if (!desktop.isValid()) {
            return std::nullopt;
        }
        for (const AccessibleElement& app : desktop.children()) {
            GError* error = nullptr;
            const guint pid = atspi_accessible_get_process_id(app.handle(), &error);
            if (!failed(error) && static_cast<qint64>(pid) == m_processId) {
                // Clearing the cache makes names, states and children be read afresh instead of
                // from what the library stored earlier.
                atspi_accessible_clear_cache(app.handle());
                return app;
            }
        }
        return std::nullopt;
    });
}

// The depth cap of 60 bounds the recursion. A child that is not showing is skipped along with
// everything below it. A false from visit ends only the loop at that depth; enclosing levels go on
// with their next children.
void AccessibleApp::walk(const AccessibleElement& element, int depth,
                         const std::function<bool(const AccessibleElement&, int)>& visit) {
    if (depth > 60) {
        return;
    }
    for (const AccessibleElement& child : element.children()) {
        if (!isShowing(child)) {
            continue;
        }
        if (!visit(child, depth)) {
            return;
        }
        walk(child, depth + 1, visit);
    }
}

// The role must be one of roles, and names match after trimming both sides. Each look fetches the
// root again, so an app that appears late is still found.
std::optional<AccessibleElement> AccessibleApp::find(const QStringList& roles, const QString& name,
                                                     int timeoutMs) {
    return poll(*this, timeoutMs, [&]() -> std::optional<AccessibleElement> {
        const std::optional<AccessibleElement> top = root(0);
        if (!top) {
            return std::nullopt;
        }
        std::optional<AccessibleElement> found;
        walk(*top, 0, [&](const AccessibleElement& element, int) {
            if (roles.contains(element.role()) && element.name().trimmed() == name.trimmed()) {
                found = element;
                return false;
            }
            return true;
        });
        return found;
    });
}

// Takes one snapshot of every showing element, with no waiting.
std::vector<AccessibleElement> AccessibleApp::showing() {
    std::vector<AccessibleElement> found;
    if (const std::optional<AccessibleElement> top = root(0)) {
        walk(*top, 0, [&](const AccessibleElement& element, int) {
            found.push_back(element);
            return true;
        });
    }
    return found;
}

// Matches when text is a substring of either the name or the text contents.
std::optional<AccessibleElement> AccessibleApp::findText(const QString& text, int timeoutMs) {
    return poll(*this, timeoutMs, [&]() -> std::optional<AccessibleElement> {
        const std::optional<AccessibleElement> top = root(0);
        if (!top) {
            return std::nullopt;
        }
        std::optional<AccessibleElement> found;
        walk(*top, 0, [&](const AccessibleElement& element, int) {
            if (element.name().contains(text) || element.text().contains(text)) {
                found = element;
                return false;
            }
            return true;
        });
        return found;
    });
}

std::optional<AccessibleElement> AccessibleApp::focused(int timeoutMs) {
    return poll(*this, timeoutMs, [&]() -> std::optional<AccessibleElement> {
        const std::optional<AccessibleElement> top = root(0);
        if (!top) {
            return std::nullopt;
        }
        std::optional<AccessibleElement> found;
        walk(*top, 0, [&](const AccessibleElement& element, int) {
            if (element.has(QStringLiteral("focused"))) {
                found = element;
                return false;
            }
            return true;
        });
        return found;
    });
}

std::vector<AccessibleElement> AccessibleApp::allFocused() {
    std::vector<AccessibleElement> found;
    if (const std::optional<AccessibleElement> top = root(0)) {
        walk(*top, 0, [&](const AccessibleElement& element, int) {
            if (element.has(QStringLiteral("focused"))) {
                found.push_back(element);
            }
            return true;
        });
    }
    return found;
}

// The look is inverted: it returns nullopt while the element is still found, so poll keeps
// waiting. value_or(false) turns a timeout into false. If the app has ended, nothing can be found,
// so the result is true.
bool AccessibleApp::waitGone(const QStringList& roles, const QString& name, int timeoutMs) {
    return poll(*this, timeoutMs,
                [&]() -> std::optional<bool> {
                    if (find(roles, name, 0)) {
                        return std::nullopt;
                    }
                    return true;
                })
        .value_or(false);
}

// Looks once, with no waiting.
std::optional<AccessibleElement> AccessibleApp::window() {
    const std::optional<AccessibleElement> top = root(0);
    if (!top) {
        return std::nullopt;
    }
    // The app's top-level elements are its windows ("frame" for a main window, "filler" for a
    // plain one, "dialog" for a dialog); the last one showing is the one in front.
    std::optional<AccessibleElement> front;
    for (const AccessibleElement& window : top->children()) {
        if (isShowing(window)) {
            front = window;
        }
    }
    return front;
}

QString AccessibleApp::windowTitle() {
    const std::optional<AccessibleElement> front = window();
    return front ? front->name() : QString();
}

bool AccessibleApp::activate() {
    // An app just started is on the accessibility bus before its window is on screen: on a busy
    // machine that can take a while.
    QElapsedTimer waited;
    waited.start();
    // Retries for up to 10 seconds, stopping early if the app ends.
    while (!activateOnce()) {
        if (waited.elapsed() >= 10000 || !running()) {
            return false;
        }
        pause(100);
    }
    return true;
}

bool AccessibleApp::activateOnce() {
    // The test's display has no window manager, so nobody gives a window the keyboard: do what
    // one would, and focus the app's top window (found by the process id its toolkit sets).
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return false;
    }
    // With only_if_exists set to True, the atom is 0 when no client has defined it, and then no
    // window is considered.
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", True);
    Window rootWindow = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    Window chosen = 0;
    if (pidAtom != 0 &&
        XQueryTree(display, DefaultRootWindow(display), &rootWindow, &parent, &children, &count) != 0) {
        // Stacking order, bottom first: the last match is the one in front.
        for (unsigned int index = 0; index < count; ++index) {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(display, children[index], &attributes) == 0 ||
                attributes.map_state != IsViewable) {
                continue;
            }
            Atom type = 0;
            int format = 0;
            unsigned long items = 0;
            unsigned long after = 0;
            unsigned char* data = nullptr;
            // Asks for one 32-bit item. Xlib returns format-32 data as unsigned long values, hence
            // the cast.
            if (XGetWindowProperty(display, children[index], pidAtom, 0, 1, False, XA_CARDINAL, &type,
                                   &format, &items, &after, &data) == Success &&
                data != nullptr && items == 1 && format == 32 &&
                static_cast<qint64>(*reinterpret_cast<unsigned long*>(data)) == m_processId) {
                chosen = children[index];
            }
            if (data != nullptr) {
                XFree(data);
            }
        }
        XFree(children);
    }
    if (chosen != 0) {
        XRaiseWindow(display, chosen);
        XSetInputFocus(display, chosen, RevertToParent, CurrentTime);
        XSync(display, False);
    }
    XCloseDisplay(display);
    // The pause lets the app process the focus change before the caller goes on.
    pause(100);
    return chosen != 0;
}

// Keeps each trimmed, non-empty text once, in the order it was first met.
QStringList AccessibleApp::visibleTexts() {
    QStringList texts;
    const std::optional<AccessibleElement> top = root(0);
    if (top) {
        walk(*top, 0, [&texts](const AccessibleElement& element, int) {
            const QString text = element.text().trimmed();
            if (!text.isEmpty() && !texts.contains(text)) {
                texts.append(text);
            }
            return true;
        });
    }
    return texts;
}

// Each element gets one line, indented two spaces per level of depth.
QString AccessibleApp::dump() {
    QString lines;
    const std::optional<AccessibleElement> top = root(0);
    if (top) {
        walk(*top, 0, [&lines](const AccessibleElement& element, int depth) {
            lines += QString(depth * 2, QLatin1Char(' ')) + element.role() + QStringLiteral(" '") +
                     element.name() + QStringLiteral("'\n");
            return true;
        });
    }
    return lines;
}

// 15 ms pass between characters.
bool AccessibleApp::type(const QString& text) {
    // One key event per character, so that no key of a run is lost while the app is busy.
    for (const QChar character : text) {
        if (!sendKey(0, QString(character).toUtf8().constData(), ATSPI_KEY_STRING)) {
            return false;
        }
        pause(15);
    }
    return true;
}

// The symbol is an X keysym name, such as "Return". Control is latched before the key and
// unlatched afterwards even if the key failed. The result reports only the key itself.
bool AccessibleApp::key(const QString& symbol, bool control) {
    const KeySym keysym = XStringToKeysym(symbol.toLatin1().constData());
    if (keysym == NoSymbol) {
        return false;
    }
    constexpr glong controlMask = 1 << 2; // X11 ControlMask
    if (control && !sendKey(controlMask, nullptr, ATSPI_KEY_LOCKMODIFIERS)) {
        return false;
    }
    const bool sent = sendKey(static_cast<glong>(keysym), nullptr, ATSPI_KEY_SYM);
    if (control) {
        sendKey(controlMask, nullptr, ATSPI_KEY_UNLOCKMODIFIERS);
    }
    pause(30);
    return sent;
}

bool AccessibleApp::click(const QPoint& point) {
    GError* error = nullptr;
    // "b1c" is a click of button 1 at the given screen coordinates.
    const gboolean done = atspi_generate_mouse_event(point.x(), point.y(), "b1c", &error);
    return !failed(error) && done != FALSE;
}

} // namespace veltrune::test
