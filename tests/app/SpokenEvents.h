#pragma once

#include "tests/app/AccessibleApp.h"

#include <QString>
#include <QStringList>

#include <vector>

typedef struct _AtspiEventListener AtspiEventListener;

namespace veltrune::test {

// What a screen reader is told by one application over the accessibility bus, as it happens:
// which control took the focus, which alert appeared (the app's announcements), which focused
// control changed its name, and which control was checked or unchecked. Events arrive while the
// test's event loop runs (AccessibleApp's waits run it).
class SpokenEvents {
public:
    struct Event {
        // "focus", "alert", "name", "checked" or "window" (a window became active, and the
        // screen reader reads what has the focus in it).
        QString kind;
        QString role;
        QString name;
        QString description;
        // The element the event came from.
        AccessibleElement source;
    };

    // Listens from now on to the application with this process id (none yet: 0).
    explicit SpokenEvents(qint64 processId = 0);
    ~SpokenEvents();
    SpokenEvents(const SpokenEvents&) = delete;
    SpokenEvents& operator=(const SpokenEvents&) = delete;

    // Listens to another application (the app started again) from now on.
    void follow(qint64 processId) {
        m_processId = processId;
        m_events.clear();
    }
    // Forgets what was heard so far.
    void clear() { m_events.clear(); }
    const std::vector<Event>& events() const { return m_events; }
    // Whether an event's name or description contains `text`, waiting up to `timeoutMs`.
    bool heard(const QString& text, int timeoutMs);
    // Whether any alert appeared, any control took the focus or changed.
    bool heardAnything() const;
    // Whether an announcement (an alert) was heard.
    bool heardAlert() const;
    // Whether a window of the application became active while it was heard: an application
    // whose accessibility bridge joins the bus after its window came up has told nobody of it.
    bool heardWindowActivation() const;
    // What was heard, one "kind role 'name'" line each (for failure messages).
    QStringList lines() const;

private:
    static void received(void* event, void* self);

    qint64 m_processId;
    AtspiEventListener* m_listener = nullptr;
    std::vector<Event> m_events;
};

} // namespace veltrune::test
