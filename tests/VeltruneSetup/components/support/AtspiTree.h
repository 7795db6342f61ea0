#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace veltrune::test {

// What a screen reader gets from this test program over AT-SPI, read by the AT-SPI watcher
// (VELTRUNE_ATSPI_WATCH) in a process of its own: an AT-SPI client must not share the event loop
// of the app it reads, so this one keeps the loop turning while the watcher runs.
struct AtspiElement {
    int depth = 0;
    QString role;
    QString name;
    QStringList states;
    QString text; // "-" without a text interface
    QString description;

    bool has(const QString& state) const { return states.contains(state); }
};

// The watcher program, empty when the test was not given one.
QString atspiWatchProgram();
// Why the bus cannot be read here (not the xcb platform, no watcher, no bus); empty when it can.
QString atspiUnavailableReason();
// Keeps the event loop turning for `ms` milliseconds, so that the app answers the bus.
void atspiSpin(int ms);
// Keeps the event loop turning (the app answers every call of the bus as it comes) until `done`
// holds or `ms` milliseconds have passed; whether it holds.
bool atspiServeUntil(const std::function<bool()>& done, int ms);
// Runs the watcher with `arguments` while the app keeps answering the bus; its standard output.
QString runAtspiWatch(const QStringList& arguments, int* exitCode = nullptr);
// This program's elements as the bus reports them, once it is on the bus.
QList<AtspiElement> atspiTree();
// Titles `window`, waits until it is on screen and returns the elements below its title.
QList<AtspiElement> atspiShownUnder(QWidget* window, const QString& title);
// The elements below the first one named `name` (its subtree, itself not included).
QList<AtspiElement> atspiBelow(const QList<AtspiElement>& elements, const QString& name);
// The first element with that role and name, or nullptr.
const AtspiElement* atspiFind(const QList<AtspiElement>& elements, const QString& role, const QString& name);
// Does the action named `action` (any case; "focus" grabs the focus) on this program's first
// element with that role and name, over the bus as a screen reader does; whether it was done.
bool atspiAct(const QString& role, const QString& name, const QString& action);
// The events of the given types (such as "object:state-changed") that the bus carries while a
// listener listens and `during` runs: one line each, event type, detail1, source role, source
// name and source states, tab-separated, after a first line "listening".
//
// `during` runs once the app sends the listener its events (it learns over the bus that someone
// listens, a moment after the listener started: a probe event of the app's is waited for). Every
// event the app sent for what `during` did is in: while someone listens, Qt's bridge hands each
// key press to the accessibility registry first and delivers it to the widget only when the
// registry answers, so the app sends a probe key after `during`, waits until that key is
// delivered (the keys before it are then too), lets the app settle and sends an end probe event,
// which the listener receives after everything the app sent before it. Without the first line
// "listening" when the app never sent the listener its events; with a last line saying so when
// the end probe did not come through.
QString atspiEventsDuring(const QStringList& types, const std::function<void()>& during);
// The elements as indented lines (for failure messages).
QString atspiDump(const QList<AtspiElement>& elements);

} // namespace veltrune::test
