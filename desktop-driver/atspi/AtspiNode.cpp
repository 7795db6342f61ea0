#include "desktop-driver/atspi/AtspiNode.h"

#include "desktop-driver/ax/AX.h"
#include "desktop-driver/atspi/AtspiApp.h"
#include "desktop-driver/atspi/AtspiRuntime.h"
#include "desktop-driver/atspi/AtspiTyping.h"
#include "desktop-driver/atspi/X11AppWindows.h"
#include "desktop-driver/keys/InputMethod.h"
#include "desktop-driver/keys/SessionLock.h"
#include "desktop-driver/keys/X11TypingKeyboard.h"
#include "desktop-driver/keys/XTestTyping.h"
#include "desktop-driver/protocol/DriverError.h"

#include <atspi/atspi.h>

#include <algorithm>
#include <memory>
#include <optional>

namespace veltrune::driver {

namespace {

// Frees a GError the library set, and says whether there was one.
bool failed(GError*& error) {
    if (error == nullptr) {
        return false;
    }
    g_clear_error(&error);
    return true;
}

struct GFreeText {
    void operator()(gchar* text) const { g_free(text); }
};
using OwnedText = std::unique_ptr<gchar, GFreeText>;

struct ObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T>
using Owned = std::unique_ptr<T, ObjectUnref>;

std::string roleName(AtspiRole role) {
    const OwnedText name(atspi_role_get_name(role));
    return name ? std::string(name.get()) : std::string("unknown");
}

std::set<std::string> stateNames(AtspiAccessible* accessible) {
    std::set<std::string> names;
    const Owned<AtspiStateSet> set(atspi_accessible_get_state_set(accessible));
    if (!set) {
        return names;
    }
    GArray* states = atspi_state_set_get_states(set.get());
    if (states == nullptr) {
        return names;
    }
    static GEnumClass* const kinds = static_cast<GEnumClass*>(g_type_class_ref(ATSPI_TYPE_STATE_TYPE));
    for (guint i = 0; i < states->len; ++i) {
        const GEnumValue* kind = g_enum_get_value(kinds, g_array_index(states, gint, i));
        if (kind != nullptr && kind->value_nick != nullptr) {
            names.emplace(kind->value_nick);
        }
    }
    g_array_free(states, TRUE);
    return names;
}

// Roles whose mapping depends on states, and push buttons of toolkits that announce a pop-up
// only by state. Chromium states it in the "haspopup" attribute of every element it marks
// with its "tag" (web content) or "class" (its own views), which saves a message per button.
bool mappingNeedsStates(const AtspiFacts& facts) {
    if (facts.role == "entry" || facts.role == "combo box") {
        return true;
    }
    if (facts.role != "push button" && facts.role != "menu button") {
        return false;
    }
    const bool statedInAttributes = facts.attributes.contains("tag") || facts.attributes.contains("class");
    return !statedInAttributes && !facts.attributes.contains("haspopup");
}

// The default action: the first the element offers, passing over context-menu actions.
bool doDefaultAction(AtspiAccessible* accessible) {
    const Owned<AtspiAction> action(atspi_accessible_get_action_iface(accessible));
    if (!action) {
        return false;
    }
    GError* error = nullptr;
    const gint count = atspi_action_get_n_actions(action.get(), &error);
    if (failed(error) || count <= 0) {
        return false;
    }
    gint chosen = 0;
    for (gint i = 0; i < count; ++i) {
        const OwnedText name(atspi_action_get_action_name(action.get(), i, &error));
        if (failed(error)) {
            return false;
        }
        const std::string_view text = name ? std::string_view(name.get()) : std::string_view();
        if (text != "showContextMenu" && text != "show menu" && text != "ShowMenu") {
            chosen = i;
            break;
        }
    }
    const gboolean done = atspi_action_do_action(action.get(), chosen, &error);
    return !failed(error) && done != FALSE;
}

} // namespace

AtspiNode::AtspiNode(AtspiAccessible* accessible) : m_accessible(accessible) {}

AtspiNode::~AtspiNode() {
    if (m_accessible != nullptr) {
        g_object_unref(m_accessible);
    }
}

bool AtspiNode::usable() const { return m_accessible != nullptr && AtspiRuntime::ready(); }

const AtspiFacts& AtspiNode::facts() const {
    if (m_facts) {
        return *m_facts;
    }
    AtspiFacts facts;
    if (usable()) {
        GError* error = nullptr;
        const AtspiRole role = atspi_accessible_get_role(m_accessible, &error);
        if (!failed(error)) {
            facts.role = roleName(role);
            GHashTable* attributes = atspi_accessible_get_attributes(m_accessible, &error);
            if (!failed(error) && attributes != nullptr) {
                GHashTableIter each;
                gpointer key = nullptr;
                gpointer value = nullptr;
                g_hash_table_iter_init(&each, attributes);
                while (g_hash_table_iter_next(&each, &key, &value)) {
                    if (key != nullptr && value != nullptr) {
                        facts.attributes.emplace(static_cast<const char*>(key), static_cast<const char*>(value));
                    }
                }
            }
            if (attributes != nullptr) {
                g_hash_table_unref(attributes);
            }
            if (mappingNeedsStates(facts)) {
                facts.states = stateNames(m_accessible);
            }
        }
    }
    m_facts = std::move(facts);
    return *m_facts;
}

const AtspiMapping& AtspiNode::mapping() const {
    if (!m_mapping) {
        m_mapping = AtspiMapping::of(facts());
    }
    return *m_mapping;
}

std::optional<AtspiFacts> AtspiNode::freshStates() const {
    if (!usable()) {
        return std::nullopt;
    }
    AtspiFacts current;
    current.role = facts().role;
    current.states = stateNames(m_accessible);
    if (current.states.contains("defunct")) {
        return std::nullopt;
    }
    return current;
}

std::optional<std::string> AtspiNode::name() const {
    if (!usable()) {
        return std::nullopt;
    }
    GError* error = nullptr;
    const OwnedText name(atspi_accessible_get_name(m_accessible, &error));
    if (failed(error)) {
        return std::nullopt;
    }
    return name ? std::string(name.get()) : std::string();
}

std::optional<std::string> AtspiNode::text() const {
    if (!usable()) {
        return std::nullopt;
    }
    const Owned<AtspiText> text(atspi_accessible_get_text_iface(m_accessible));
    if (!text) {
        return std::nullopt;
    }
    GError* error = nullptr;
    const gint count = atspi_text_get_character_count(text.get(), &error);
    if (failed(error) || count < 0) {
        return std::nullopt;
    }
    const OwnedText contents(atspi_text_get_text(text.get(), 0, count, &error));
    if (failed(error)) {
        return std::nullopt;
    }
    return contents ? std::string(contents.get()) : std::string();
}

AxElements AtspiNode::children() const {
    AxElements children;
    if (!usable()) {
        return children;
    }
    GError* error = nullptr;
    const gint count = atspi_accessible_get_child_count(m_accessible, &error);
    if (failed(error) || count <= 0) {
        return children;
    }
    // A walk never visits more elements than this, whatever the app claims.
    const gint bounded = std::min<gint>(count, AX::maxNodes);
    children.reserve(static_cast<std::size_t>(bounded));
    for (gint i = 0; i < bounded; ++i) {
        AtspiAccessible* child = atspi_accessible_get_child_at_index(m_accessible, i, &error);
        if (failed(error)) {
            if (child != nullptr) {
                g_object_unref(child);
            }
            continue;
        }
        if (child == nullptr) {
            continue;
        }
        // Hidden children are listed but answer nothing (see attribute), so that a walk that
        // stops early never reads the facts of the siblings it does not reach.
        children.push_back(std::make_shared<AtspiNode>(child));
    }
    return children;
}

std::optional<AxElement> AtspiNode::focusedInside() const {
    if (!usable()) {
        return std::nullopt;
    }
    const Owned<AtspiCollection> collection(atspi_accessible_get_collection_iface(m_accessible));
    if (!collection) {
        return std::nullopt;
    }
    const Owned<AtspiStateSet> states(atspi_state_set_new(nullptr));
    atspi_state_set_add(states.get(), ATSPI_STATE_FOCUSED);
    const Owned<AtspiMatchRule> rule(atspi_match_rule_new(states.get(), ATSPI_Collection_MATCH_ALL, nullptr,
                                                          ATSPI_Collection_MATCH_NONE, nullptr,
                                                          ATSPI_Collection_MATCH_NONE, nullptr,
                                                          ATSPI_Collection_MATCH_NONE, FALSE));
    GError* error = nullptr;
    GArray* matches = atspi_collection_get_matches(collection.get(), rule.get(), ATSPI_Collection_SORT_ORDER_CANONICAL,
                                                   0, TRUE, &error);
    const bool broken = failed(error);
    AxElement focused;
    if (matches != nullptr) {
        for (guint i = 0; i < matches->len; ++i) {
            AtspiAccessible* match = g_array_index(matches, AtspiAccessible*, i);
            if (match == nullptr) {
                continue;
            }
            // The node takes the array's reference. In canonical order the last focused
            // element is the deepest one.
            auto node = std::make_shared<AtspiNode>(match);
            if (!broken && !AtspiMapping::hidden(node->facts())) {
                focused = std::move(node);
            }
        }
        g_array_free(matches, TRUE);
    }
    if (broken) {
        return std::nullopt;
    }
    return focused;
}

std::optional<AxValue> AtspiNode::attribute(const std::string& name) const {
    if (!usable()) {
        return std::nullopt;
    }
    const AtspiMapping& mapped = mapping();
    // An element the app hides from view (a browser view not shown) answers nothing: no
    // role, no children, so no search finds it or anything under it.
    if (facts().role.empty() || AtspiMapping::hidden(facts())) {
        return std::nullopt;
    }
    if (name == "AXRole") {
        return AxValue(mapped.role);
    }
    if (name == "AXSubrole") {
        if (mapped.subrole.empty()) {
            return std::nullopt;
        }
        return AxValue(mapped.subrole);
    }
    if (name == "AXTitle" || name == "AXDescription") {
        const AtspiMapping::Name wanted =
            name == "AXTitle" ? AtspiMapping::Name::title : AtspiMapping::Name::description;
        if (mapped.name != wanted || !AtspiMapping::mayHaveName(facts())) {
            return AxValue(std::string());
        }
        const auto text = this->name();
        return text ? std::optional<AxValue>(*text) : std::nullopt;
    }
    if (name == "AXHelp") {
        GError* error = nullptr;
        const OwnedText description(atspi_accessible_get_description(m_accessible, &error));
        if (failed(error)) {
            return std::nullopt;
        }
        return AxValue(description ? std::string(description.get()) : std::string());
    }
    if (name == "AXValue") {
        switch (mapped.value) {
        case AtspiMapping::Value::none:
            return std::nullopt;
        case AtspiMapping::Value::text: {
            const auto contents = text();
            return contents ? std::optional<AxValue>(*contents) : std::nullopt;
        }
        case AtspiMapping::Value::name: {
            auto text = AtspiMapping::mayHaveName(facts()) ? this->name() : std::optional<std::string>(std::string());
            if (text && text->empty()) {
                text = this->text();
            }
            return text ? std::optional<AxValue>(*text) : std::nullopt;
        }
        case AtspiMapping::Value::checked: {
            const auto states = freshStates();
            return states ? std::optional<AxValue>(AtspiMapping::checkedNumber(*states)) : std::nullopt;
        }
        case AtspiMapping::Value::number: {
            const Owned<AtspiValue> value(atspi_accessible_get_value_iface(m_accessible));
            if (!value) {
                return std::nullopt;
            }
            GError* error = nullptr;
            const gdouble current = atspi_value_get_current_value(value.get(), &error);
            if (failed(error)) {
                return std::nullopt;
            }
            return AxValue(static_cast<double>(current));
        }
        }
        return std::nullopt;
    }
    if (name == "AXEnabled" || name == "AXFocused") {
        const auto states = freshStates();
        if (!states) {
            return std::nullopt;
        }
        return AxValue(name == "AXEnabled" ? AtspiMapping::enabled(*states) : AtspiMapping::focused(*states));
    }
    if (name == "AXChildren") {
        return AxValue(children());
    }
    if (name == "AXParent") {
        GError* error = nullptr;
        AtspiAccessible* parent = atspi_accessible_get_parent(m_accessible, &error);
        if (failed(error) || parent == nullptr) {
            if (parent != nullptr) {
                g_object_unref(parent);
            }
            return std::nullopt;
        }
        return AxValue(AxElement(std::make_shared<AtspiNode>(parent)));
    }
    return std::nullopt;
}

bool AtspiNode::setAttribute(const std::string& name, const AxValue& value) {
    if (!usable()) {
        return false;
    }
    GError* error = nullptr;
    if (name == "AXFocused") {
        const bool* focus = std::get_if<bool>(&value);
        if (focus == nullptr || !*focus) {
            return false;
        }
        const Owned<AtspiComponent> component(atspi_accessible_get_component_iface(m_accessible));
        if (!component) {
            return false;
        }
        const gboolean done = atspi_component_grab_focus(component.get(), &error);
        return !failed(error) && done != FALSE;
    }
    if (name == "AXValue") {
        const std::string* text = std::get_if<std::string>(&value);
        if (text == nullptr) {
            return false;
        }
        // Where the field offers editable text, the value is set in one step: its whole
        // contents, or, for a field that refuses that but is empty, an insertion at its start.
        if (const Owned<AtspiEditableText> editable(atspi_accessible_get_editable_text_iface(m_accessible)); editable) {
            const gboolean done = atspi_editable_text_set_text_contents(editable.get(), text->c_str(), &error);
            if (!failed(error) && done != FALSE) {
                return true;
            }
            const auto current = this->text();
            if (current && current->empty()) {
                const gboolean inserted = atspi_editable_text_insert_text(
                    editable.get(), 0, text->c_str(), static_cast<gint>(text->size()), &error);
                if (!failed(error) && inserted != FALSE) {
                    return true;
                }
            }
        }
        return typeValue(*text);
    }
    return false;
}

bool AtspiNode::typeValue(const std::string& text) {
    // Chromium offers no editable-text interface: focus the field, select what it holds and
    // type over it, as a person would. Keys go to the focused window, so only while that is
    // the app's own. A text that keys cannot type touches nothing.
    if (!AtspiTyping::typeable(text)) {
        return false;
    }
    GError* error = nullptr;
    const guint pid = atspi_accessible_get_process_id(m_accessible, &error);
    if (failed(error) || pid == 0) {
        return false;
    }
    const Owned<AtspiComponent> component(atspi_accessible_get_component_iface(m_accessible));
    if (!component || !atspi_component_grab_focus(component.get(), &error) || failed(error)) {
        g_clear_error(&error);
        return false;
    }
    // No key at all while the screen is locked, nor while another program holds the keyboard.
    if (sessionLock::locked()) {
        throw DriverError::screenLocked(DriverError::composeFailed());
    }
    switch (X11AppWindows::gate(static_cast<std::int32_t>(pid)).value_or(KeyGate::elsewhere)) {
    case KeyGate::open:
        break;
    case KeyGate::held:
        throw DriverError::keyboardHeld(DriverError::composeFailed());
    case KeyGate::elsewhere:
        return false;
    }
    const Owned<AtspiText> contents(atspi_accessible_get_text_iface(m_accessible));
    if (!contents) {
        return false;
    }
    bool selected = false;
    const gint count = atspi_text_get_character_count(contents.get(), &error);
    if (!failed(error) && count == 0) {
        selected = true;
    } else if (count > 0) {
        selected = atspi_text_set_selection(contents.get(), 0, 0, count, &error) != FALSE && !failed(error);
        g_clear_error(&error);
    }
    if (!selected) {
        return false;
    }
    // Typing reads the field back: its length while keys arrive, its text to confirm.
    AtspiTyping::Field field;
    field.text = [&contents]() -> std::optional<std::string> {
        GError* readError = nullptr;
        gchar* shown = atspi_text_get_text(contents.get(), 0, -1, &readError);
        std::optional<std::string> current;
        if (!failed(readError) && shown != nullptr) {
            current = std::string(shown);
        }
        g_free(shown);
        return current;
    };
    field.length = [&contents]() -> std::optional<long> {
        GError* readError = nullptr;
        const gint length = atspi_text_get_character_count(contents.get(), &readError);
        if (failed(readError) || length < 0) {
            return std::nullopt;
        }
        return length;
    };
    // Typing that ends on text the field shows but was never typed may have gone through an
    // input method that composes keys (pinyin, kana): then the request ends there, untyped again.
    const std::string before = count > 0 ? field.text().value_or(std::string()) : std::string();
    const auto typedThrough = [&](bool typed) {
        return inputMethod::typingAnswer(typed, field, text, before, static_cast<std::int32_t>(pid));
    };
    // X Test keys where the display offers them; the registry's key strings otherwise, and
    // for a text with characters beyond the map when the map has no spare keycode.
    if (auto keyboard = X11TypingKeyboard::open(static_cast<std::int32_t>(pid))) {
        if (const std::optional<bool> typed = XTestTyping::type(text, field, *keyboard)) {
            return typedThrough(*typed);
        }
    }
    return typedThrough(AtspiTyping::type(text, field, static_cast<std::int32_t>(pid)));
}

bool AtspiNode::perform(const std::string& action) {
    if (action != "AXPress" || !usable()) {
        return false;
    }
    return doDefaultAction(m_accessible);
}

bool AtspiNode::isSame(const AxNode& other) const {
    const auto* node = dynamic_cast<const AtspiNode*>(&other);
    if (const auto* app = dynamic_cast<const AtspiApp*>(&other); app != nullptr) {
        node = &app->node();
    }
    if (node == nullptr || m_accessible == nullptr || node->m_accessible == nullptr) {
        return false;
    }
    if (m_accessible == node->m_accessible) {
        return true;
    }
    // The library keeps one object per element; compare the element's address all the same.
    const AtspiObject* mine = ATSPI_OBJECT(m_accessible);
    const AtspiObject* theirs = ATSPI_OBJECT(node->m_accessible);
    return mine->app == theirs->app && mine->path != nullptr && theirs->path != nullptr &&
           g_strcmp0(mine->path, theirs->path) == 0;
}

} // namespace veltrune::driver
