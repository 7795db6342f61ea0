/*
 * Hashes an activity from its case position, and its identifier only for payload cases, so the
 * hash agrees with equality.
 */
#include "hosted/store/StoreActivity.h"

#include <QHash>

namespace veltrune {

std::size_t qHash(const StoreActivity& activity, std::size_t seed) noexcept {
    const auto position = static_cast<std::size_t>(activity.kind);
    if (StoreActivity::hasPayload(activity.kind)) {
        return qHashMulti(seed, position, activity.id);
    }
    return qHashMulti(seed, position);
}

} // namespace veltrune
