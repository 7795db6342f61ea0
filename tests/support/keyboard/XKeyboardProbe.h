#pragma once

#include <optional>
#include <string>
#include <vector>

// The X display's keyboard as the tests look at it, through a connection of their own to the
// display in DISPLAY: the whole keyboard map written out for comparison, Caps Lock, the layout
// group, and keys pressed as a person would.
// Kept free of X headers, whose macros break the Qt headers of the files that include this.
namespace xKeyboardProbe {

// One connection of the process, kept open (an X server that loses its last client resets its
// keyboard). Every keycode's core symbols and its XKB symbol map (key types, groups, width and
// symbols), one line a keycode; absent without a display.
std::optional<std::string> keymap();
// Whether Caps Lock is locked now; absent without a display.
std::optional<bool> capsLock();
// Locks or unlocks Caps Lock (the Lock modifier); false without a display.
bool setCapsLock(bool on);
// The locked layout group (0 the first); absent without a display.
std::optional<int> lockedGroup();
// Locks a layout group; false without a display.
bool lockGroup(int group);
// Presses or releases the first key of the map with `keysym`, as a person would (X Test);
// false without a display or such a key.
bool key(unsigned long keysym, bool down);
// Compiles a keymap for the display with setxkbmap and these arguments; false when it fails.
bool setLayout(const std::vector<std::string>& arguments);
// Makes `keycode` type `keysym` alone (the core map's one column); false without a display.
bool setKeysym(int keycode, unsigned long keysym);

// Bounce Keys and Slow Keys with their delays in milliseconds, 0 turning one off, and Sticky
// Keys (turning itself off when two keys are pressed together); false without a display. And
// the AccessX controls written out for comparison.
bool setAccessX(int bounceKeys, int slowKeys, bool stickyKeys = false);
std::optional<std::string> accessX();

// Changes the first symbol of one keycode again and again, on a connection and a thread of its
// own, as a tool that remaps a key would, and reads each change back a moment later: how many
// another client undid. Puts the symbol back when it ends.
class KeycodeFlipper {
public:
    explicit KeycodeFlipper(int keycode);
    ~KeycodeFlipper();
    KeycodeFlipper(const KeycodeFlipper&) = delete;
    KeycodeFlipper& operator=(const KeycodeFlipper&) = delete;
    // Stops the changes; the counts hold from then on.
    void stop();
    long flips() const;
    long undone() const;

private:
    struct State;
    State* m_state;
};

} // namespace xKeyboardProbe
