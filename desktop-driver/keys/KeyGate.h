#pragma once

namespace veltrune::driver {

// Whether a synthetic key sent now reaches the app, as the key guard finds it.
enum class KeyGate {
    // The keyboard focus rests in a window of the app and no program holds the keyboard.
    open,
    // The focus rests in another app's window.
    elsewhere,
    // Another program holds the keyboard (a screen locker, a menu left open, a window
    // manager's switcher): every key would go to it, wherever the focus rests.
    held,
};

} // namespace veltrune::driver
