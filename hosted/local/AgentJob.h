#pragma once

#include <QString>

namespace veltrune {

// The service-manager labels of the local agent service's jobs. On this system each label
// names a systemd user unit, the label followed by ".service".
namespace AgentJob {

// The local agent service.
inline const QString agent = QStringLiteral("com.veltrune.agent");
// Its recovery helper.
inline const QString sentinel = QStringLiteral("com.veltrune.sentinel");

} // namespace AgentJob
} // namespace veltrune
