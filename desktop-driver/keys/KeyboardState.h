#pragma once


struct _XDisplay;

namespace veltrune::driver {

// The keyboard state of the X display while X Test typing is under way: the modifiers and
// the layout group, held, latched or locked. Typing's keys must mean what the map says, so
// typing begins by letting go of the locks and latches the person left on (Caps Lock and the
// other locked modifiers, Num Lock aside, which only the keypad reads; a locked layout group
// other than the first) and gives back at its end only what it changed itself.
//
// Before each burst of keys it looks again: a modifier or group-switch key held down is
// waited for; a modifier the person locked meanwhile is let go of again and counted as the
// person's own change (a Caps Lock pressed once while typing is off in the end, as it would
// have been without typing); a layout group locked or latched, or a modifier latched, while
// typing cannot be undone without overriding the person, so no key goes out any more.
//
// The state is process-wide, so that a driver ending on a signal gives back the locks typing
// holds (close, then giveBack); one typing at a time.
namespace keyboardState {

// Whether keys may go out now.
enum class Keys {
    go,       // the keyboard is as typing needs it
    held,     // a modifier or group-switch key is held down: ask again a little later
    changed,  // the layout group or a latch changed while typing: type no more
    ended,    // the display did not answer, or the driver is ending
};

// Notes and lets go of the locks and latches; false when the display did not answer or the
// driver is ending.
bool take(_XDisplay* display);
// The check before each burst; it waits for nothing and may run under a server grab. Locks
// the person set since are let go of again (on `display`, ahead of the keys sent after it).
Keys now(_XDisplay* display);
// Locks again what typing let go of and the person did not change since; false when the
// display did not answer.
bool giveBack(_XDisplay* display);
// For a driver that ends: from now on take() fails and now() answers `ended`, from any
// thread, after waiting a little for a check under way. Whether typing still owes locks
// (giveBack() then gives them back).
bool close();

} // namespace keyboardState

} // namespace veltrune::driver
