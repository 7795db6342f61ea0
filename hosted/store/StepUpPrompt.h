#pragma once

#include "hosted/records/StepUpChallenge.h"

#include <QString>
#include <QUuid>

#include <optional>

namespace veltrune {

// A pending step-up request: the content of the "Confirm it's you" sheet.
struct StepUpPrompt {
    // Fixed: the identity of this request.
    QUuid id;
    // Fixed: the operation code the service asked to confirm.
    QString operation;
    // Fixed: what the user is confirming, in words.
    QString purpose;
    // The challenge the proof answers; replaced when a fresh one is issued.
    StepUpChallenge challenge;
    // The message shown after a failed attempt.
    std::optional<QString> error;
    // A proof is being checked.
    bool working = false;
    // The sheet offers a passkey.
    bool passkeyOffered = false;

    bool operator==(const StepUpPrompt&) const = default;
};

} // namespace veltrune
