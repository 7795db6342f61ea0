// veltrune-atspi-probe: prints the accessibility tree of every app on the desktop's
// accessibility bus as AT-SPI sends it (role, name, description, object attributes, states,
// interfaces, actions, the text of text fields), the facts the backend's mapping table is
// written against. Run it inside with-accessible-desktop beside the look-alike page, e.g.
// with-accessible-desktop sh -c 'launch-lookalike & sleep 5; veltrune-atspi-probe'
// (both scripts are in tests/support/lookalike). Optional argument: the deepest level to
// print (default 60).
#include <atspi/atspi.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Joins a GArray of C strings with commas; a null array gives an empty string. The array is not
// freed here.
std::string joined(GArray* names) {
    std::string out;
    for (guint i = 0; names != nullptr && i < names->len; ++i) {
        out += (i == 0 ? "" : ",");
        out += g_array_index(names, gchar*, i);
    }
    return out;
}

std::string states(AtspiAccessible* element) {
    std::string out;
    AtspiStateSet* set = atspi_accessible_get_state_set(element);
    GArray* states = set != nullptr ? atspi_state_set_get_states(set) : nullptr;
    // The enum class reference lets g_enum_get_value turn each state number into its short nick;
    // numbers it does not know print as "?".
    auto* kinds = static_cast<GEnumClass*>(g_type_class_ref(ATSPI_TYPE_STATE_TYPE));
    for (guint i = 0; states != nullptr && i < states->len; ++i) {
        const GEnumValue* kind = g_enum_get_value(kinds, g_array_index(states, gint, i));
        out += (i == 0 ? "" : ",");
        out += kind != nullptr ? kind->value_nick : "?";
    }
    g_type_class_unref(kinds);
    if (states != nullptr) {
        g_array_free(states, TRUE);
    }
    if (set != nullptr) {
        g_object_unref(set);
    }
    return out;
}

std::string attributes(AtspiAccessible* element) {
    std::string out;
    // Errors are ignored. Each pair is written as key:value followed by ';', so "tag:div;" for one
    // pair.
    GHashTable* table = atspi_accessible_get_attributes(element, nullptr);
    if (table == nullptr) {
        return out;
    }
    GHashTableIter each;
    gpointer key = nullptr;
    gpointer value = nullptr;
    g_hash_table_iter_init(&each, table);
    while (g_hash_table_iter_next(&each, &key, &value)) {
        out += static_cast<const char*>(key);
        out += ':';
        out += static_cast<const char*>(value);
        out += ';';
    }
    g_hash_table_unref(table);
    return out;
}

std::string actions(AtspiAccessible* element) {
    std::string out;
    AtspiAction* action = atspi_accessible_get_action_iface(element);
    // An element with no action interface gets an empty action list.
    if (action == nullptr) {
        return out;
    }
    const gint count = atspi_action_get_n_actions(action, nullptr);
    for (gint i = 0; i < count; ++i) {
        gchar* name = atspi_action_get_action_name(action, i, nullptr);
        out += (i == 0 ? "" : ",");
        out += name != nullptr ? name : "";
        g_free(name);
    }
    g_object_unref(action);
    return out;
}

// Prints one element per line, indented two spaces per depth level, then visits its children depth
// first until deepest is reached.
void print(AtspiAccessible* element, int depth, int deepest) {
    gchar* role = atspi_accessible_get_role_name(element, nullptr);
    gchar* name = atspi_accessible_get_name(element, nullptr);
    gchar* description = atspi_accessible_get_description(element, nullptr);
    GArray* interfaces = atspi_accessible_get_interfaces(element);
    std::string text;
    // Text is read only for entry elements: the whole range from 0 to the character count.
    if (atspi_accessible_get_role(element, nullptr) == ATSPI_ROLE_ENTRY) {
        if (AtspiText* contents = atspi_accessible_get_text_iface(element); contents != nullptr) {
            gchar* all = atspi_text_get_text(contents, 0, atspi_text_get_character_count(contents, nullptr), nullptr);
            text = all != nullptr ? all : "";
            g_free(all);
            g_object_unref(contents);
        }
    }
    // The %*s with width depth*2 and an empty string produces the indentation. The text="..." part
    // appears only when the text is non-empty, so an empty field shows no text key.
    std::printf("%*s[%s] name=\"%s\" description=\"%s\" {%s} <%s> interfaces=%s actions=%s%s%s%s\n", depth * 2, "",
                role != nullptr ? role : "?", name != nullptr ? name : "", description != nullptr ? description : "",
                attributes(element).c_str(), states(element).c_str(), joined(interfaces).c_str(),
                actions(element).c_str(), text.empty() ? "" : " text=\"", text.c_str(), text.empty() ? "" : "\"");
    // Depth 1 holds the desktop's direct children, the applications, so each one's process id is
    // printed beneath it.
    if (depth == 1) {
        std::printf("%*s  pid %u\n", depth * 2, "", atspi_accessible_get_process_id(element, nullptr));
    }
    g_free(role);
    g_free(name);
    g_free(description);
    // Each interface name is freed before the array itself.
    if (interfaces != nullptr) {
        for (guint i = 0; i < interfaces->len; ++i) {
            g_free(g_array_index(interfaces, gchar*, i));
        }
        g_array_free(interfaces, TRUE);
    }
    // At deepest the children are not listed; deepest 0 prints only the desktop line.
    if (depth >= deepest) {
        return;
    }
    const gint count = atspi_accessible_get_child_count(element, nullptr);
    for (gint i = 0; i < count; ++i) {
        // A child that cannot be fetched is skipped; each fetched child is released after its
        // whole subtree has been printed.
        if (AtspiAccessible* child = atspi_accessible_get_child_at_index(element, i, nullptr); child != nullptr) {
            print(child, depth + 1, deepest);
            g_object_unref(child);
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    // Any nonzero result from atspi_init ends the program with exit status 1 before anything is
    // printed.
    if (atspi_init() != 0) {
        std::fprintf(stderr, "veltrune-atspi-probe: no accessibility bus\n");
        return 1;
    }
    AtspiAccessible* desktop = atspi_get_desktop(0);
    // An argument of "3" prints the desktop, its applications and two levels below them. An
    // argument atoi cannot read gives 0, so only the desktop is printed.
    print(desktop, 0, argc > 1 ? std::atoi(argv[1]) : 60);
    g_object_unref(desktop);
    return 0;
}
