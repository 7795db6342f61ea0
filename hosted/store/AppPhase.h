#pragma once

namespace veltrune {

// Which top-level screen the app shows.
enum class AppPhase {
    // Start-up has not finished.
    launching,
    // The setup wizard.
    setup,
    dashboard,
};

} // namespace veltrune
