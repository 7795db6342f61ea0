#pragma once

#include <QString>

#include <filesystem>
#include <optional>

namespace veltrune {

// What the app carries with it: the copy of the agent service's runtime, its build number,
// and the app's own version and build. The installed app finds the runtime in its install
// prefix, "<app dir>/../lib/veltrune/runtime"; the numbers are fixed when the app is built
// (the CMake cache entries VELTRUNE_RUNTIME_BUILD and VELTRUNE_BUILD_NUMBER and the project
// version). Tests build one on a temporary prefix.
class Bundle {
public:
    Bundle(std::filesystem::path runtime, std::optional<QString> runtimeBuild, QString shortVersion,
           QString buildVersion);

    // The running app's bundle.
    static Bundle main();
    // The runtime folder of an app whose executable lies in `applicationDirectory`.
    static std::filesystem::path runtimeFolder(const std::filesystem::path& applicationDirectory);

    // The folder of the shipped runtime (its "bin/node", its "scripts/app-install.sh").
    const std::filesystem::path& runtime() const { return m_runtime; }
    // The build number of the shipped runtime; absent when the app ships none.
    const std::optional<QString>& runtimeBuild() const { return m_runtimeBuild; }
    // The app's version ("1.4.2"), "0.0.0" when the build gave none.
    const QString& shortVersion() const { return m_shortVersion; }
    // The app's build number.
    const QString& buildVersion() const { return m_buildVersion; }

private:
    std::filesystem::path m_runtime;
    std::optional<QString> m_runtimeBuild;
    QString m_shortVersion;
    QString m_buildVersion;
};

} // namespace veltrune
