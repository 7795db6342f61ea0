#pragma once

#include <QString>

#include <optional>

// The terminal commands that sign a coding-agent tool in on this computer.
namespace veltrune::ProviderLoginCommand {

// The command for the provider id (exact, case-sensitive), or none when the provider has no
// terminal sign-in ("claude-desktop" included).
std::optional<QString> command(const QString& providerId);

} // namespace veltrune::ProviderLoginCommand
