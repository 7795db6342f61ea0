/*
 * Assembles the running app's Bundle from its own executable's location and the version numbers
 * compiled in, and derives the runtime folder from a program folder.
 */
#include "platform/Bundle.h"

#include <system_error>

namespace veltrune {

Bundle::Bundle(std::filesystem::path runtime, std::optional<QString> runtimeBuild, QString shortVersion,
               QString buildVersion)
    : m_runtime(std::move(runtime)),
      m_runtimeBuild(std::move(runtimeBuild)),
      m_shortVersion(shortVersion.isEmpty() ? QStringLiteral("0.0.0") : std::move(shortVersion)),
      m_buildVersion(std::move(buildVersion)) {}

Bundle Bundle::main() {
    std::error_code error;
    // When /proc/self/exe cannot be read, an empty folder is used, which gives the relative path
    // "../lib/veltrune/runtime".
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    const QString runtimeBuild = QStringLiteral(VELTRUNE_RUNTIME_BUILD);
    return Bundle(runtimeFolder(error ? std::filesystem::path() : executable.parent_path()),
                  runtimeBuild.isEmpty() ? std::nullopt : std::optional<QString>(runtimeBuild),
                  QStringLiteral(VELTRUNE_SHORT_VERSION), QStringLiteral(VELTRUNE_BUILD_NUMBER));
}

std::filesystem::path Bundle::runtimeFolder(const std::filesystem::path& applicationDirectory) {
    // For example, "/opt/veltrune/bin" gives "/opt/veltrune/bin/../lib/veltrune/runtime",
    // normalized purely by text to "/opt/veltrune/lib/veltrune/runtime". Nothing on disk is
    // consulted.
    return (applicationDirectory / ".." / "lib" / "veltrune" / "runtime").lexically_normal();
}

} // namespace veltrune
