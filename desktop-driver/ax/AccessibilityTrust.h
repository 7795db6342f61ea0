#pragma once

namespace veltrune::driver {

// Whether this process may drive other apps through the accessibility interface, and the
// system's one-time prompt that leads the user to grant it.
class AccessibilityTrust {
public:
    virtual ~AccessibilityTrust() = default;

    // The trust as it stands now, without prompting.
    virtual bool isTrusted() const = 0;
    // Asks the system to show its permission prompt.
    virtual void requestPrompt() = 0;
};

} // namespace veltrune::driver
