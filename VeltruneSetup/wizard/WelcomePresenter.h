#pragma once

#include "hosted/client/ErrorCopy.h"
#include "hosted/store/ConnectionState.h"

#include <QString>

#include <array>
#include <optional>

namespace veltrune {

// One feature row of the welcome step.
struct WelcomeFeature {
    QString symbol;
    QString title;
    QString description;
};

// The three feature rows, top to bottom.
const std::array<WelcomeFeature, 3>& welcomeFeatures();

// The card the welcome step shows for the hosted service's reachability: the copy of the
// "offline" or "unreachable" error while the connection is so; none otherwise.
std::optional<ErrorCopy> welcomeConnectionError(ConnectionState connection);

} // namespace veltrune
