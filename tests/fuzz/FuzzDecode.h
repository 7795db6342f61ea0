#pragma once

#include "hosted/client/HostedAPI.h"
#include "hosted/client/HostedError.h"

#include <QByteArray>

#include <cstdlib>
#include <optional>

namespace veltrune::fuzz {

// Decodes an answer as the flows do: a record, or nothing when decode() threw
// HostedError::invalidResponse. Any other error stops the run.
template <typename T>
std::optional<T> decodeOrInvalid(const QByteArray& body) {
    try {
        return HostedAPI::decode<T>(body);
    } catch (const HostedError& error) {
        if (!(error == HostedError::invalidResponse())) {
            std::abort();
        }
    }
    return std::nullopt;
}

} // namespace veltrune::fuzz
