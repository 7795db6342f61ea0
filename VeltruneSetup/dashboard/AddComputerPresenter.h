#pragma once

#include "hosted/client/ErrorCopy.h"
#include "hosted/records/MintedSetupCommand.h"
#include "hosted/records/SetupCommandList.h"

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTimeZone>

#include <array>
#include <optional>
#include <vector>

// moc predefines `linux` as a macro; the compiler in its standard mode does not.
#if defined(Q_MOC_RUN) && defined(linux)
#undef linux
#endif

namespace veltrune {

// What the other computer runs: the system picker's segments, in order.
enum class SystemChoice { linux, wsl, notSure };
// How the agent service will run there: the "Runs as" picker's entries, in order.
enum class SupervisorChoice { systemd, docker, terminal, notSure };

namespace AddComputerChoices {

inline constexpr std::array<SystemChoice, 3> systems = {SystemChoice::linux, SystemChoice::wsl, SystemChoice::notSure};
inline constexpr std::array<SupervisorChoice, 4> supervisors = {SupervisorChoice::systemd, SupervisorChoice::docker,
                                                                 SupervisorChoice::terminal, SupervisorChoice::notSure};
inline constexpr std::array<int, 3> minutes = {5, 10, 15};

QString rawValue(SystemChoice choice);
QString label(SystemChoice choice);
// "linux", "wsl"; none for "Not sure".
std::optional<QString> platformSent(SystemChoice choice);

QString rawValue(SupervisorChoice choice);
QString label(SupervisorChoice choice);
// "systemd", "container" (Docker), "foreground" (in a terminal); none for "Not sure".
std::optional<QString> supervisorSent(SupervisorChoice choice);

} // namespace AddComputerChoices

// The name can make a command: something is left once white space of any kind is trimmed from
// both ends, as the store trims it before sending (a name the store would drop never enables
// "Create setup command").
bool addComputerNameReady(const QString& name);

// The state the command view shows: the listed command's state, "pending" while unlisted.
QString mintedState(const std::optional<QString>& listedState);

// The command view's face by state.
enum class CommandFace { expired, revoked, command };
CommandFace commandFace(const QString& state);
// The error copies of the expired and revoked faces.
ErrorCopy expiredCommandCopy();
ErrorCopy revokedCommandCopy();

// The computer's name once the command was used: that of the listed entry with the minted id.
QString mintedMachineName(const MintedSetupCommand& minted, const std::vector<SetupCommandSummary>& commands);

// "Leave setup? The command still works until " and the expiry's clock and "."; "Leave setup?"
// without a command or when its expiry does not parse.
QString leaveTitle(const std::optional<MintedSetupCommand>& minted, const QLocale& locale, const QTimeZone& zone);

} // namespace veltrune
