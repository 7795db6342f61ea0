/*
 * Formats the app's version footer: labelFor joins a version and a build number, filling in
 * defaults, and label() computes the text once from the main bundle.
 */
#include "VeltruneSetup/components/AppVersionFooter.h"

#include "platform/Bundle.h"

namespace veltrune::AppVersionFooter {

QString labelFor(const std::optional<QString>& version, const std::optional<QString>& build) {
    // For example, version "1.4.2" with no build number gives "1.4.2 (0)", and neither value gives
    // "dev (0)".
    const QString shortVersion = version && !version->isEmpty() ? *version : QStringLiteral("dev");
    const QString number = build && !build->isEmpty() ? *build : QStringLiteral("0");
    return shortVersion + QStringLiteral(" (") + number + QStringLiteral(")");
}

const QString& label() {
    // The lambda runs only on the first call; later calls return the cached text.
    static const QString text = [] {
        const Bundle bundle = Bundle::main();
        return labelFor(bundle.shortVersion(), bundle.buildVersion());
    }();
    return text;
}

} // namespace veltrune::AppVersionFooter
