#pragma once

#include "hosted/store/AppPhase.h"
#include "hosted/store/SetupStep.h"

#include <QSet>
#include <QString>

#include <array>
#include <optional>
#include <utility>

namespace veltrune {

// The wizard's rules: where a returning user resumes, which step follows or precedes another,
// which steps the side rail may jump to, when the window may be closed, and the account
// form's checks. Pure functions of their arguments.
namespace SetupFlow {

// The steps that follow connecting this Mac, in order.
inline constexpr std::array<SetupStep, 5> afterConnection = {
    SetupStep::folders, SetupStep::providers, SetupStep::stayAvailable, SetupStep::phone, SetupStep::done,
};

struct Resumed {
    AppPhase phase;
    SetupStep step;
    bool operator==(const Resumed&) const = default;
};

// The phase and step to open at.
Resumed resume(bool signedIn, bool enrolled, bool finished, const QSet<SetupStep>& completed, bool everSignedIn);
// The step with the next raw value; none after `done`.
std::optional<SetupStep> next(SetupStep after);
// The step the Back button leads to; none where the wizard cannot go back. A signed-in user
// never walks back from "This Mac" into the account steps.
std::optional<SetupStep> previous(SetupStep before, bool signedIn);
// Whether the side rail may jump to `step`.
bool canVisit(SetupStep step, SetupStep current, const QSet<SetupStep>& completed, bool signedIn, bool enrolled);
// The service keeps running once this Mac is connected, so the window may close.
bool safeToClose(const QSet<SetupStep>& completed, bool enrolled);
// The providers step's main button.
QString providersPrimaryTitle(int readyCount);
// Ten or more user-perceived characters, nothing trimmed.
bool passwordAcceptable(const QString& password);
// A loose check that the text looks like an address; the service has the last word.
bool emailPlausible(const QString& email);

} // namespace SetupFlow

} // namespace veltrune
