/*
 * Registers one AT-SPI listener for six event types and turns the events of one process into Event
 * records. received is a static callback: it drops events with no source, events whose process id
 * cannot be read, and events from any other process. It then classifies the rest by their type
 * string and appends them. The query methods only scan that vector, and heard pumps Qt events
 * while it polls so that new events can arrive.
 */
#include "tests/app/SpokenEvents.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <atspi/atspi.h>

namespace veltrune::test {

namespace {

// Registered in the constructor and deregistered in the destructor; every kind an Event can have
// comes from one of these.
const char* const eventTypes[] = {"object:state-changed:focused", "object:state-changed:showing",
                                  "object:property-change:accessible-name", "object:state-changed:checked",
                                  "object:announcement", "window:activate"};

// Takes ownership of a GLib string: copies it into a QString and frees it. Null gives an empty
// string.
QString taken(gchar* text) {
    const QString result = text != nullptr ? QString::fromUtf8(text) : QString();
    g_free(text);
    return result;
}

QString read(gchar* (*getter)(AtspiAccessible*, GError**), AtspiAccessible* source) {
    GError* error = nullptr;
    const QString value = taken(getter(source, &error));
    // On error the value is dropped and an empty string returned, even if the getter produced
    // text.
    if (error != nullptr) {
        g_clear_error(&error);
        return {};
    }
    return value;
}

} // namespace

SpokenEvents::SpokenEvents(qint64 processId) : m_processId(processId) {
    // this is the listener's user data, so the object must stay at one address for its lifetime;
    // copying is deleted for that reason.
    m_listener = atspi_event_listener_new(
        [](AtspiEvent* event, void* self) { received(event, self); }, this, nullptr);
    for (const char* type : eventTypes) {
        atspi_event_listener_register(m_listener, type, nullptr);
    }
}

SpokenEvents::~SpokenEvents() {
    for (const char* type : eventTypes) {
        atspi_event_listener_deregister(m_listener, type, nullptr);
    }
    g_object_unref(m_listener);
}

void SpokenEvents::received(void* data, void* self) {
    auto* event = static_cast<AtspiEvent*>(data);
    auto* events = static_cast<SpokenEvents*>(self);
    AtspiAccessible* source = event->source;
    if (source == nullptr) {
        return;
    }
    GError* error = nullptr;
    const guint pid = atspi_accessible_get_process_id(source, &error);
    if (error != nullptr) {
        g_clear_error(&error);
        return;
    }
    // With the default process id 0, an application whose id is nonzero never matches, so nothing
    // is recorded until follow.
    if (static_cast<qint64>(pid) != events->m_processId) {
        return;
    }
    const QString type = QString::fromUtf8(event->type);
    Event heard;
    // Hands a new reference on the source to the AccessibleElement stored with the event.
    heard.source = AccessibleElement(static_cast<AtspiAccessible*>(g_object_ref(source)));
    heard.role = read(atspi_accessible_get_role_name, source);
    heard.name = read(atspi_accessible_get_name, source);
    heard.description = read(atspi_accessible_get_description, source);
    if (type.endsWith(QLatin1String(":focused"))) {
        // detail1 is zero when the state was cleared, so losing the focus is ignored.
        if (event->detail1 == 0) {
            return;
        }
        heard.kind = QStringLiteral("focus");
    } else if (type.endsWith(QLatin1String(":showing"))) {
        // Only elements with the alert role count when they become shown; other shown elements are
        // dropped.
        if (event->detail1 == 0 || heard.role != QLatin1String("alert")) {
            return;
        }
        heard.kind = QStringLiteral("alert");
    } else if (type.endsWith(QLatin1String("accessible-name"))) {
        // A screen reader speaks a new name of the control it is on, not of every label that
        // changes (a countdown renames itself each second).
        AtspiStateSet* states = atspi_accessible_get_state_set(source);
        const bool focused = states != nullptr && atspi_state_set_contains(states, ATSPI_STATE_FOCUSED);
        if (states != nullptr) {
            g_object_unref(states);
        }
        if (!focused) {
            return;
        }
        heard.kind = QStringLiteral("name");
    } else if (type.startsWith(QLatin1String("window:"))) {
        heard.kind = QStringLiteral("window");
    } else if (type.endsWith(QLatin1String(":checked"))) {
        heard.kind = QStringLiteral("checked");
    } else {
        // Only object:announcement reaches this branch. Its text travels in any_data and replaces
        // the name read above.
        heard.kind = QStringLiteral("alert");
        if (G_VALUE_HOLDS_STRING(&event->any_data)) {
            heard.name = QString::fromUtf8(g_value_get_string(&event->any_data));
        }
    }
    events->m_events.push_back(std::move(heard));
}

// Each pass rescans every recorded event, including ones recorded before the call; call clear
// first to wait only for new ones. With timeoutMs 0, the events are scanned once and the result
// comes at once.
bool SpokenEvents::heard(const QString& text, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        for (const Event& event : m_events) {
            if (event.name.contains(text) || event.description.contains(text)) {
                return true;
            }
        }
        if (timer.elapsed() >= timeoutMs) {
            return false;
        }
        // Lets the event loop deliver pending events for up to 20 ms, then sleeps 10 ms before the
        // next scan.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
}

bool SpokenEvents::heardAnything() const { return !m_events.empty(); }

bool SpokenEvents::heardAlert() const {
    return std::any_of(m_events.begin(), m_events.end(),
                       [](const Event& event) { return event.kind == QLatin1String("alert"); });
}

bool SpokenEvents::heardWindowActivation() const {
    return std::any_of(m_events.begin(), m_events.end(),
                       [](const Event& event) { return event.kind == QLatin1String("window"); });
}

QStringList SpokenEvents::lines() const {
    QStringList lines;
    for (const Event& event : m_events) {
        // For example "focus push button 'Send'"; the description is left out.
        lines.append(event.kind + QLatin1Char(' ') + event.role + QStringLiteral(" '") + event.name +
                     QLatin1Char('\''));
    }
    return lines;
}

} // namespace veltrune::test
