#pragma once

#include "desktop-driver/ax/AxNode.h"

namespace veltrune::driver {

// The application element of one running app: the root of its accessibility tree. Beside
// the element's own attributes it answers "AXWindows" (its windows) and
// "AXFocusedUIElement" (the element with the keyboard focus), and takes
// "AXManualAccessibility", which asks an app that builds its tree only for assistive
// software to build it now.
class AxApp : public AxNode {
public:
    // The longest any one call to this app may wait for its answer.
    virtual void setMessagingTimeout(double seconds) = 0;
};

} // namespace veltrune::driver
