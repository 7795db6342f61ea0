#include "tests/app/ActionCheck.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSet>
#include <QThread>

namespace veltrune::test {

namespace {

// Roles of elements a keyboard user acts on or reads as a stop (a title a screen moves its
// focus to counts when the row names it).
const QStringList controlRoles = {
    QStringLiteral("push button"), QStringLiteral("toggle button"), QStringLiteral("check box"),
    QStringLiteral("radio button"), QStringLiteral("text"), QStringLiteral("entry"),
    QStringLiteral("password text"), QStringLiteral("list item"), QStringLiteral("list"),
    QStringLiteral("menu item"), QStringLiteral("link"), QStringLiteral("combo box"),
    QStringLiteral("spin button"), QStringLiteral("slider"), QStringLiteral("page tab"),
    QStringLiteral("table cell"), QStringLiteral("tree item"), QStringLiteral("switch"),
    QStringLiteral("image"), QStringLiteral("label"), QStringLiteral("static"), QStringLiteral("heading"),
};
const QStringList windowRoles = {QStringLiteral("frame"), QStringLiteral("window"), QStringLiteral("filler"),
                                 QStringLiteral("dialog"), QStringLiteral("application"),
                                 QStringLiteral("panel"), QStringLiteral("scroll pane")};

bool nameMatches(const QString& name, const QString& wanted) {
    const QString trimmed = name.trimmed();
    if (wanted.startsWith(QLatin1Char('*')) && wanted.endsWith(QLatin1Char('*'))) {
        return trimmed.contains(wanted.mid(1).chopped(1));
    }
    if (wanted.endsWith(QLatin1Char('*'))) {
        return trimmed.startsWith(wanted.chopped(1));
    }
    return trimmed == wanted;
}

void spin(int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
}

} // namespace

bool FocusTarget::matches(const AccessibleElement& element) const {
    return matches(element.role(), element.name());
}

bool FocusTarget::matches(const QString& role, const QString& name) const {
    if (!roles.isEmpty() && !roles.contains(role)) {
        return false;
    }
    return names.isEmpty() || std::any_of(names.begin(), names.end(), [&](const QString& wanted) {
               return nameMatches(name, wanted);
           });
}

QString FocusTarget::describe() const {
    return roles.join(QLatin1Char('/')) + QStringLiteral(" '") + names.join(QStringLiteral("' or '")) +
           QLatin1Char('\'');
}

bool isPermissionOrDestructive(const AccessibleElement& element) {
    return isPermissionOrDestructive(element.role(), element.name());
}

bool isPermissionOrDestructive(const QString& role, const QString& elementName) {
    const QString name = elementName.trimmed();
    if ((role == QLatin1String("check box") || role == QLatin1String("toggle button") ||
         role == QLatin1String("switch")) &&
        name.startsWith(QLatin1String("Let "))) {
        return true;
    }
    static const QStringList destructive = {
        QStringLiteral("Allow any folder"), QStringLiteral("Sign out"), QStringLiteral("Remove"),
        QStringLiteral("Revoke"), QStringLiteral("Stop sharing"), QStringLiteral("Disconnect"),
        QStringLiteral("Uninstall"), QStringLiteral("Stop Veltrune service"), QStringLiteral("Delete"),
    };
    return std::any_of(destructive.begin(), destructive.end(),
                       [&name](const QString& start) { return name.startsWith(start); });
}

std::optional<AccessibleElement> currentFocus(AccessibleApp& app, const SpokenEvents& spoken) {
    // Of the elements on show that say they have the focus, those still there: one that has gone
    // since (its screen made anew) can still say so from the bus's cache, and answers with no role.
    std::vector<AccessibleElement> live;
    for (const AccessibleElement& candidate : app.allFocused()) {
        if (!candidate.role().isEmpty()) {
            live.push_back(candidate);
        }
    }
    const std::vector<SpokenEvents::Event>& events = spoken.events();
    for (auto event = events.rbegin(); event != events.rend(); ++event) {
        if (event->kind != QLatin1String("focus")) {
            continue;
        }
        // The control the focus last went to, while it is still on show and still has it. A
        // menu's item says "focused" only in the event.
        const QStringList states = event->source.states();
        if (event->role == QLatin1String("menu item") && states.contains(QStringLiteral("showing")) &&
            states.contains(QStringLiteral("visible"))) {
            return event->source;
        }
        for (const AccessibleElement& candidate : live) {
            if (candidate.handle() == event->source.handle()) {
                return candidate;
            }
        }
        break;
    }
    if (live.empty()) {
        return std::nullopt;
    }
    const auto rank = [](const AccessibleElement& element) {
        const QString role = element.role();
        if (role == QLatin1String("list item")) {
            return 1;
        }
        if (role == QLatin1String("list")) {
            return 2;
        }
        return controlRoles.contains(role) ? 0 : 3;
    };
    return *std::min_element(live.begin(), live.end(),
                             [&](const AccessibleElement& left, const AccessibleElement& right) {
                                 return rank(left) < rank(right);
                             });
}

QString describeElement(const std::optional<AccessibleElement>& element) {
    if (!element) {
        return QStringLiteral("nothing");
    }
    return element->role() + QStringLiteral(" '") + element->name().trimmed() + QLatin1Char('\'');
}

namespace {

// What has the focus, read once: the checks judge one reading, not properties read one by one
// from a control that may be replaced meanwhile (its screen made anew between two questions).
struct FocusReading {
    std::optional<AccessibleElement> element;
    QString role;
    QString name;
    QStringList states;
    QRect place;

    // The element answered every question: it was still there when it was read.
    bool readable() const { return element && !role.isEmpty() && !states.isEmpty(); }
    QString describe() const { return element ? role + QStringLiteral(" '") + name.trimmed() + QLatin1Char('\'') : QStringLiteral("nothing"); }
};

FocusReading readFocus(AccessibleApp& app, const SpokenEvents& spoken) {
    FocusReading reading;
    reading.element = currentFocus(app, spoken);
    if (reading.element) {
        reading.role = reading.element->role();
        reading.name = reading.element->name();
        reading.states = reading.element->states();
        reading.place = reading.element->extents();
    }
    return reading;
}

} // namespace

QString checkAfterAction(AccessibleApp& app, SpokenEvents& spoken, const FocusTarget& target,
                         const QString& spokenText, int timeoutMs) {
    QElapsedTimer waited;
    waited.start();
    FocusReading focus;
    // The focus settles where the action leads: wait until it is on the target, or until the
    // time is up and judge where it stayed.
    bool activated = false;
    // What the looks saw, for the failure message: a focus that keeps being replaced before it can
    // be read is another fault than one that stays on the wrong control.
    int looks = 0;
    int goneWhenRead = 0;
    QSet<AtspiAccessible*> seen;
    for (;;) {
        focus = readFocus(app, spoken);
        ++looks;
        if (focus.element) {
            seen.insert(focus.element->handle());
            if (focus.readable() && target.matches(focus.role, focus.name)) {
                break;
            }
            goneWhenRead += focus.readable() ? 0 : 1;
        }
        // The walk's desktop has no window manager: when a window of the app closes, nobody
        // gives the keyboard back to the one under it. Do what a window manager does, once.
        if (!activated && waited.elapsed() > 300) {
            const std::optional<AccessibleElement> front = app.window();
            if (front && !front->has(QStringLiteral("active"))) {
                app.activate();
                activated = true;
            }
        }
        if (waited.elapsed() >= timeoutMs || !app.running()) {
            break;
        }
        spin(50);
    }
    // The last look may have met a control just replaced: judge what has the focus once it can
    // be read, looking again for a moment.
    for (QElapsedTimer settling; focus.element && !focus.readable() && app.running();) {
        if (!settling.isValid()) {
            settling.start();
        } else if (settling.elapsed() >= 3000) {
            break;
        }
        spin(50);
        focus = readFocus(app, spoken);
    }
    QStringList failures;
    const std::optional<AccessibleElement> front = app.window();
    if (!focus.element) {
        failures << QStringLiteral("(a) nothing has the focus");
    } else {
        const QRect window = front ? front->extents() : QRect();
        if (windowRoles.contains(focus.role) || !controlRoles.contains(focus.role)) {
            failures << QStringLiteral("(a) the focus is on no control but on ") + focus.describe();
        } else if (!focus.states.contains(QStringLiteral("enabled")) || !focus.states.contains(QStringLiteral("sensitive"))) {
            failures << QStringLiteral("(a) the focused control is disabled");
        } else if (focus.place.isEmpty() || (focus.role != QLatin1String("menu item") && window.isValid() &&
                                             !window.adjusted(-2, -2, 2, 2).contains(focus.place.center()))) {
            // (A menu's items are in a pop-up of their own, outside the window.)
            failures << QStringLiteral("(a) the focused control is not on show in the window in front");
        }
        const bool onTarget = target.matches(focus.role, focus.name);
        if (isPermissionOrDestructive(focus.role, focus.name) && !onTarget) {
            failures << QStringLiteral("(b) the focus is on a permission switch or destructive button");
        }
        if (!onTarget) {
            failures << QStringLiteral("the focus is not on ") + target.describe();
        }
    }
    // Nothing more is heard from an app that has ended.
    const int left = app.running() ? std::max(500, timeoutMs - int(waited.elapsed())) : 0;
    bool heard = false;
    if (spokenText == QLatin1String("!alert")) {
        QElapsedTimer listened;
        listened.start();
        while (!(heard = spoken.heardAlert()) && listened.elapsed() < left) {
            spin(50);
        }
    } else if (!spokenText.isEmpty()) {
        heard = spoken.heard(spokenText, left);
    } else {
        // Anything at all, as soon as it is heard (on a busy machine the events come late).
        QElapsedTimer listened;
        listened.start();
        while (!(heard = spoken.heardAnything()) && listened.elapsed() < left) {
            spin(50);
        }
    }
    if (!heard) {
        failures << QStringLiteral("(c) not spoken: ") +
                        (spokenText.isEmpty() ? QStringLiteral("anything")
                         : spokenText == QLatin1String("!alert") ? QStringLiteral("an announcement") : QLatin1Char('"') + spokenText + QLatin1Char('"'));
    }
    if (failures.isEmpty()) {
        return {};
    }
    // Every element that says it has the focus now, with its states: the focus the screen reader
    // last heard of may have gone since (its screen replaced).
    QStringList saying;
    for (const AccessibleElement& element : app.allFocused()) {
        saying << describeElement(element) + QStringLiteral(" {") + element.states().join(QLatin1Char(',')) + QLatin1Char('}');
    }
    return failures.join(QStringLiteral("; ")) + QStringLiteral(". Focus: ") + focus.describe() +
           QStringLiteral(" (looked %1 times in %2 ms: %3 elements had it, %4 looks met one gone before it was read)")
               .arg(looks)
               .arg(waited.elapsed())
               .arg(seen.size())
               .arg(goneWhenRead) +
           QStringLiteral(". Saying they have it: [") + saying.join(QStringLiteral(" | ")) +
           QStringLiteral("]. Window in front: ") + describeElement(front) + QStringLiteral(". Heard: [") +
           spoken.lines().join(QStringLiteral(" | ")) + QLatin1Char(']');
}

} // namespace veltrune::test
