#pragma once

#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>
#include <memory>
#include <optional>
#include <vector>

typedef struct _AtspiAccessible AtspiAccessible;

namespace veltrune::test {

// One element of the app as a screen reader meets it: its role (AT-SPI's role name, such as
// "push button"), its accessible name, its text and its states. Holds a reference to the
// element while it lives.
class AccessibleElement {
public:
    AccessibleElement() = default;
    explicit AccessibleElement(AtspiAccessible* handle);
    ~AccessibleElement();
    AccessibleElement(const AccessibleElement& other);
    AccessibleElement& operator=(const AccessibleElement& other);

    bool isValid() const { return m_handle != nullptr; }
    QString role() const;
    QString name() const;
    QString description() const;
    // The text the element shows (the Text interface), or its name when it has none.
    QString text() const;
    QStringList states() const;
    bool has(const QString& state) const { return states().contains(state); }
    // Where it is on the screen.
    QRect extents() const;
    QStringList actions() const;

    // Runs its press (or click, activate, toggle) action.
    bool press() const;
    // Gives it the keyboard focus.
    bool focus() const;
    // Replaces its text through the editable-text interface (for fields that do not take keys).
    bool setText(const QString& text) const;

    std::vector<AccessibleElement> children() const;
    AtspiAccessible* handle() const { return m_handle; }

private:
    AtspiAccessible* m_handle = nullptr;
};

// A running application on the accessibility bus, found by its process id, and the few things
// a person does with it: find a control by its role and accessible name, press it, type into
// it, press keys, and read names and texts. Searches look only at elements that are showing,
// so a control of a screen that went away is not found.
class AccessibleApp {
public:
    // Connects to the accessibility bus once per process.
    static bool initialise();

    // `running` tells whether the process still runs (its parent knows: a QProcess's state); the
    // waits below end at once when it does not. Without it the process is taken to run.
    explicit AccessibleApp(qint64 processId, std::function<bool()> running = {})
        : m_processId(processId), m_running(std::move(running)) {}

    bool running() const { return !m_running || m_running(); }

    // The application's root, waiting up to `timeoutMs` for it to appear on the bus.
    std::optional<AccessibleElement> root(int timeoutMs = 10000);
    // The first showing element with one of the roles and exactly this accessible name
    // (blanks around it ignored), waiting up to `timeoutMs`.
    std::optional<AccessibleElement> find(const QStringList& roles, const QString& name,
                                          int timeoutMs = 10000);
    // Every showing element, in tree order, at once.
    std::vector<AccessibleElement> showing();
    // The first showing element whose name or text contains `text`.
    std::optional<AccessibleElement> findText(const QString& text, int timeoutMs = 10000);
    // The showing element that has the keyboard focus, waiting up to `timeoutMs` for one.
    std::optional<AccessibleElement> focused(int timeoutMs = 10000);
    // Every showing element that says it has the keyboard focus, at once. More than one can say
    // so: a list keeps its current row "focused" after the focus left the list.
    std::vector<AccessibleElement> allFocused();
    // Waits until no showing element has one of the roles and the name.
    bool waitGone(const QStringList& roles, const QString& name, int timeoutMs = 10000);
    // The window in front, and its title (the window's accessible name).
    std::optional<AccessibleElement> window();
    QString windowTitle();
    // Activates the window in front, so that it takes the keys typed, waiting up to 10 s for the
    // app to have a window on screen.
    bool activate();
    // Every name and text on show, in tree order (for failure messages).
    QStringList visibleTexts();
    // The tree on show as indented "role 'name'" lines (for failure messages).
    QString dump();

    // Types text as key presses into whatever has the keyboard focus.
    static bool type(const QString& text);
    // Presses one key by its X key symbol name ("Return", "Tab", "1"), with Control held when
    // asked.
    static bool key(const QString& symbol, bool control = false);
    // Moves the pointer to a point of the screen and clicks there.
    static bool click(const QPoint& point);

private:
    // Focuses the app's window in front, if it has one on screen now.
    bool activateOnce();
    void walk(const AccessibleElement& element, int depth,
              const std::function<bool(const AccessibleElement&, int)>& visit);

    qint64 m_processId;
    std::function<bool()> m_running;
};

} // namespace veltrune::test
