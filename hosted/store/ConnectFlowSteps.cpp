/*
 * Helpers for connecting this Mac: fetch the account's machines, find the agent's entry in that
 * list, decide whether its enrollment may stay, and build the agent's input and failure text.
 */
#include "hosted/store/ConnectFlowSteps.h"

#include "hosted/client/HostedAPI.h"

namespace veltrune::connectflow {

QCoro::Task<std::vector<MachineView>> listMachines(std::shared_ptr<HostedAPI> api) {
    // Sent with the bearer token and a 20-second timeout.
    const QByteArray answer = co_await api->send(QStringLiteral("GET"), QStringLiteral("/v1/machines"), std::vector<URLQueryItem>(),
                                                 std::nullopt, true, std::nullopt, std::nullopt, true, 20);
    co_return HostedAPI::decode<std::vector<MachineView>>(answer);
}

std::optional<MachineView> listedMachine(const LocalAgentStatus& status, const std::vector<MachineView>& machines) {
    if (!status.machineId) {
        return std::nullopt;
    }
    for (const MachineView& machine : machines) {
        // A removed entry is skipped, so a later entry with the same id can still match.
        if (machine.id == *status.machineId && machine.availability != QStringLiteral("removed")) {
            return machine;
        }
    }
    return std::nullopt;
}

bool enrollmentHolds(const LocalAgentStatus& status, const std::vector<MachineView>& machines,
                     const std::optional<HostedUser>& user) {
    // With no user the id is absent, so an unowned enrollment can hold only while nobody is signed
    // in.
    const std::optional<QString> userId = user ? std::optional(user->id) : std::nullopt;
    return status.enrolled && status.ownerId == userId && listedMachine(status, machines).has_value();
}

QByteArray agentInput(const JSONValue& object) { return object.data(); }

QString notEnrolled() { return QStringLiteral("The Veltrune service didn't enroll this Mac. Try again."); }

} // namespace veltrune::connectflow
