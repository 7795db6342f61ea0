#pragma once

#include "hosted/local/ReleaseInfo.h"

#include <QCoroTask>

namespace veltrune {

// Where the app learns of its newest release.
class ReleaseChecking {
public:
    virtual ~ReleaseChecking() = default;

    // The newest published release. Fails with HostedError: the problem "update_unavailable"
    // when nothing is published, "server_error" for any other refusal, invalidResponse for a
    // manifest that does not read, and transport failures as HostedError::from classifies them.
    // Call it on the main thread.
    virtual QCoro::Task<ReleaseInfo> latest() = 0;
};

} // namespace veltrune
