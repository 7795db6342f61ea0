#include "desktop-driver/server/DescriptorLimit.h"

#include <algorithm>
#include <limits>

#include <sys/resource.h>

namespace veltrune::driver::descriptorLimit {

namespace {

// The standard streams, the listening socket, the signal pipe, the event loop's own
// descriptors, the accessibility and display connections, files being read or written.
constexpr std::uint64_t reserved = 64;

} // namespace

std::uint64_t raise() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        return 0;
    }
    if (limit.rlim_cur != limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) {
            limit = raised;
        }
    }
    return limit.rlim_cur == RLIM_INFINITY ? std::numeric_limits<std::uint64_t>::max()
                                           : static_cast<std::uint64_t>(limit.rlim_cur);
}

std::size_t connectionBound(std::uint64_t limit, std::size_t preferred) {
    // An unknown limit (0) leaves the preferred bound; accept() then reports the shortage.
    if (limit == 0) {
        return preferred;
    }
    const std::uint64_t available = limit > 2 * reserved ? limit - reserved : limit / 2;
    return static_cast<std::size_t>(std::max<std::uint64_t>(1, std::min<std::uint64_t>(preferred, available)));
}

} // namespace veltrune::driver::descriptorLimit
