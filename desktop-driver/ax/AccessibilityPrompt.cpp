/*
 * Requests the permission prompt only for an untrusted process whose directory holds no marker,
 * creating the empty marker first so later runs skip the prompt.
 */
#include "desktop-driver/ax/AccessibilityPrompt.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace veltrune::driver::accessibilityPrompt {

void promptOnce(const std::filesystem::path& directory, AccessibilityTrust& trust) {
    if (trust.isTrusted()) {
        return;
    }
    const std::filesystem::path marker = directory / markerName;
    struct stat existing {};
    // lstat does not follow links, so a symbolic link with the marker's name also counts as
    // present.
    if (::lstat(marker.c_str(), &existing) == 0) {
        return;
    }
    const int descriptor = ::open(marker.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor >= 0) {
        ::close(descriptor);
    }
    trust.requestPrompt();
}

} // namespace veltrune::driver::accessibilityPrompt
