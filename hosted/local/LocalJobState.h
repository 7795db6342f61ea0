#pragma once

namespace veltrune {

// What the service manager says of one job.
enum class LocalJobState {
    running,
    stopped,
    notInstalled,
    // The service manager could not be asked.
    unknown,
};

} // namespace veltrune
