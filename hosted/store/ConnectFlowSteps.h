#pragma once

#include "hosted/client/HostedUser.h"
#include "hosted/json/JSONValue.h"
#include "hosted/local/LocalAgentStatus.h"
#include "hosted/records/MachineView.h"

#include <QByteArray>

#include <QCoroTask>

#include <memory>
#include <optional>
#include <vector>

namespace veltrune {

class HostedAPI;

// The steps that connecting this Mac and reissuing its credential share.
namespace connectflow {

// The account's machine list: GET "/v1/machines". An answer that does not decode is
// HostedError::invalidResponse.
QCoro::Task<std::vector<MachineView>> listMachines(std::shared_ptr<HostedAPI> api);

// This Mac's entry: the first one, in list order, with the agent's machine id that has not
// been removed. None when the agent reports no machine id.
std::optional<MachineView> listedMachine(const LocalAgentStatus& status, const std::vector<MachineView>& machines);

// Whether the agent's enrollment can stay: it is enrolled, owned by the signed-in user (both
// absent counts as equal) and still listed.
bool enrollmentHolds(const LocalAgentStatus& status, const std::vector<MachineView>& machines,
                     const std::optional<HostedUser>& user);

// The standard input of an agent command: the object's canonical JSON, no trailing newline.
QByteArray agentInput(const JSONValue& object);

// The failure when "enroll" or "reissue" answers with a status that holds no enrollment.
QString notEnrolled();

} // namespace connectflow

} // namespace veltrune
