#pragma once

#include "VeltruneSetup/components/UiEnv.h"

#include <QString>

namespace veltrune {

// Asks the screen reader to speak a sentence that belongs to no focused control: medium priority
// (50) for confirmations, high (90) for errors that need attention. Without a window to speak
// for, nothing happens.
namespace VTAnnounce {

inline void post(const QString& text, int priority) {
    UiEnv::current().announce(text, priority);
}

} // namespace VTAnnounce

} // namespace veltrune
