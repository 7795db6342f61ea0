// veltrune-components-atspi-watch: what a screen reader gets from the app over AT-SPI, for the
// components' accessibility test. Two modes, one line per element or event, fields separated by
// tabs:
//   tree <pid>        every element of the application with that process id:
//                     depth, role, name, states, text (Text interface), description
//   listen <seconds> [<event type>...]
//                     the events a screen reader speaks from (or those given), until its standard
//                     input closes or for at most that long: event type, detail1, source role,
//                     source name, source states. It also listens for accessible-description
//                     changes, last, so that the app's probe (see AtspiTree.h) tells the test when
//                     the app has heard of every type it listens for
//   act <pid> <role> <name> <action>
//                     does the action of that name (any case) on the first element of the
//                     application with that role and name, as a screen reader does; "focus" grabs
//                     the keyboard focus for it
// Exit status 1 when there is no accessibility bus, 2 when the application is not on it, 3 when
// the element or its action is not there, 4 when the application did not answer a call (the
// error on standard error): a tree is never printed with parts left out.
#include <atspi/atspi.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// How long one call may wait for the application's answer: a busy machine can keep the
// application from answering for seconds, and libatspi's own limit (800 ms once it has known the
// application for 15 s) would leave parts of a tree out.
constexpr gint callTimeoutMs = 30000;

// The first call the application did not answer.
std::string failure;

// Notes a call's error and clears it; true when there was none.
bool ok(GError*& error) {
    if (error == nullptr) return true;
    if (failure.empty()) failure = error->message != nullptr ? error->message : "unknown error";
    g_clear_error(&error);
    return false;
}

std::string clean(const gchar* text) {
    std::string out = text != nullptr ? text : "";
    for (char& c : out) {
        if (c == '\t' || c == '\n') c = ' ';
    }
    return out;
}

std::string states(AtspiAccessible* element) {
    std::string out;
    AtspiStateSet* set = atspi_accessible_get_state_set(element);
    if (set == nullptr && failure.empty()) failure = "no state set";
    GArray* list = set != nullptr ? atspi_state_set_get_states(set) : nullptr;
    auto* kinds = static_cast<GEnumClass*>(g_type_class_ref(ATSPI_TYPE_STATE_TYPE));
    for (guint i = 0; list != nullptr && i < list->len; ++i) {
        const GEnumValue* kind = g_enum_get_value(kinds, g_array_index(list, gint, i));
        out += (i == 0 ? "" : ",");
        out += kind != nullptr ? kind->value_nick : "?";
    }
    g_type_class_unref(kinds);
    if (list != nullptr) g_array_free(list, TRUE);
    if (set != nullptr) g_object_unref(set);
    return out;
}

std::string role(AtspiAccessible* element) {
    GError* error = nullptr;
    gchar* name = atspi_accessible_get_role_name(element, &error);
    ok(error);
    std::string out = clean(name);
    g_free(name);
    return out;
}

std::string name(AtspiAccessible* element) {
    GError* error = nullptr;
    gchar* text = atspi_accessible_get_name(element, &error);
    ok(error);
    std::string out = clean(text);
    g_free(text);
    return out;
}

std::string text(AtspiAccessible* element) {
    AtspiText* contents = atspi_accessible_get_text_iface(element);
    if (contents == nullptr) return "-";
    GError* error = nullptr;
    const gint count = atspi_text_get_character_count(contents, &error);
    gchar* all = ok(error) ? atspi_text_get_text(contents, 0, count, &error) : nullptr;
    ok(error);
    std::string out = clean(all);
    g_free(all);
    g_object_unref(contents);
    return out;
}

std::string description(AtspiAccessible* element) {
    GError* error = nullptr;
    gchar* text = atspi_accessible_get_description(element, &error);
    ok(error);
    std::string out = clean(text);
    g_free(text);
    return out;
}

void print(AtspiAccessible* element, int depth) {
    std::printf("%d\t%s\t%s\t%s\t%s\t%s\n", depth, role(element).c_str(), name(element).c_str(),
                states(element).c_str(), text(element).c_str(), description(element).c_str());
    GError* error = nullptr;
    const gint count = atspi_accessible_get_child_count(element, &error);
    ok(error);
    for (gint i = 0; i < count && depth < 80; ++i) {
        AtspiAccessible* child = atspi_accessible_get_child_at_index(element, i, &error);
        if (ok(error) && child != nullptr) {
            print(child, depth + 1);
        }
        if (child != nullptr) g_object_unref(child);
    }
}

void onEvent(AtspiEvent* event, void*) {
    std::printf("%s\t%d\t%s\t%s\t%s\n", event->type, event->detail1, role(event->source).c_str(),
                name(event->source).c_str(), states(event->source).c_str());
    std::fflush(stdout);
}

// The first element below `element` (itself included) with that role and name; a new reference.
AtspiAccessible* findElement(AtspiAccessible* element, const std::string& wantedRole, const std::string& wantedName,
                             int depth) {
    if (role(element) == wantedRole && name(element) == wantedName) return static_cast<AtspiAccessible*>(g_object_ref(element));
    GError* error = nullptr;
    const gint count = atspi_accessible_get_child_count(element, &error);
    ok(error);
    for (gint i = 0; i < count && depth < 80; ++i) {
        AtspiAccessible* child = atspi_accessible_get_child_at_index(element, i, &error);
        if (!ok(error) || child == nullptr) {
            if (child != nullptr) g_object_unref(child);
            continue;
        }
        AtspiAccessible* found = findElement(child, wantedRole, wantedName, depth + 1);
        g_object_unref(child);
        if (found != nullptr) return found;
    }
    return nullptr;
}

// Does `action` on `element`: 0 when done, 3 when it has no such action.
int act(AtspiAccessible* element, const std::string& action) {
    if (action == "focus") {
        AtspiComponent* component = atspi_accessible_get_component_iface(element);
        const bool done = component != nullptr && atspi_component_grab_focus(component, nullptr);
        if (component != nullptr) g_object_unref(component);
        return done ? 0 : 3;
    }
    AtspiAction* actions = atspi_accessible_get_action_iface(element);
    if (actions == nullptr) return 3;
    int result = 3;
    const gint count = atspi_action_get_n_actions(actions, nullptr);
    for (gint i = 0; i < count && result != 0; ++i) {
        gchar* text = atspi_action_get_action_name(actions, i, nullptr);
        if (text != nullptr && g_ascii_strcasecmp(text, action.c_str()) == 0 && atspi_action_do_action(actions, i, nullptr)) {
            result = 0;
        }
        g_free(text);
    }
    g_object_unref(actions);
    return result;
}

gboolean quit(gpointer) {
    atspi_event_quit();
    return G_SOURCE_REMOVE;
}

// The test closed the listener's standard input: it has what it waited for.
gboolean inputClosed(GIOChannel* channel, GIOCondition, gpointer) {
    gchar buffer[256];
    gsize read = 0;
    const GIOStatus status = g_io_channel_read_chars(channel, buffer, sizeof buffer, &read, nullptr);
    if (status == G_IO_STATUS_EOF || status == G_IO_STATUS_ERROR) {
        atspi_event_quit();
        return G_SOURCE_REMOVE;
    }
    return G_SOURCE_CONTINUE;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s tree <pid> | listen <seconds> [<event type>...] | act <pid> <role> <name> <action>\n", argv[0]);
        return 64;
    }
    if (atspi_init() != 0) {
        std::fprintf(stderr, "no accessibility bus\n");
        return 1;
    }
    atspi_set_timeout(callTimeoutMs, callTimeoutMs);
    const std::string mode = argv[1];
    if (mode == "listen") {
        AtspiEventListener* listener = atspi_event_listener_new(onEvent, nullptr, nullptr);
        if (argc > 3) {
            for (int i = 3; i < argc; ++i) atspi_event_listener_register(listener, argv[i], nullptr);
        } else {
            for (const char* type : {"object:state-changed:showing", "object:children-changed",
                                     "object:property-change:accessible-name", "object:announcement", "window:create"}) {
                atspi_event_listener_register(listener, type, nullptr);
            }
        }
        // The probe's type last: once the app sends it, it has heard of every type above.
        atspi_event_listener_register(listener, "object:property-change:accessible-description", nullptr);
        std::printf("listening\n");
        std::fflush(stdout);
        g_timeout_add(guint(std::atof(argv[2]) * 1000), quit, nullptr);
        GIOChannel* input = g_io_channel_unix_new(0);
        g_io_add_watch(input, GIOCondition(G_IO_IN | G_IO_HUP | G_IO_ERR), inputClosed, nullptr);
        atspi_event_main();
        g_io_channel_unref(input);
        g_object_unref(listener);
        return 0;
    }
    if (mode == "act" && argc < 6) {
        std::fprintf(stderr, "usage: %s act <pid> <role> <name> <action>\n", argv[0]);
        return 64;
    }
    const guint pid = guint(std::strtoul(argv[2], nullptr, 10));
    AtspiAccessible* desktop = atspi_get_desktop(0);
    const gint apps = atspi_accessible_get_child_count(desktop, nullptr);
    int found = 2;
    for (gint i = 0; i < apps; ++i) {
        AtspiAccessible* app = atspi_accessible_get_child_at_index(desktop, i, nullptr);
        if (app == nullptr) continue;
        if (atspi_accessible_get_process_id(app, nullptr) == pid) {
            if (mode == "act") {
                AtspiAccessible* element = findElement(app, argv[3], argv[4], 0);
                found = element != nullptr ? act(element, argv[5]) : 3;
                if (element != nullptr) g_object_unref(element);
            } else {
                print(app, 0);
                found = 0;
            }
        }
        g_object_unref(app);
    }
    g_object_unref(desktop);
    // An action that was done stands, whatever else of the tree did not answer.
    if (!failure.empty() && (mode != "act" || found != 0)) {
        std::fprintf(stderr, "the application did not answer: %s\n", failure.c_str());
        return 4;
    }
    return found;
}
