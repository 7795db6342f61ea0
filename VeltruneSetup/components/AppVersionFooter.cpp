#include "VeltruneSetup/components/AppVersionFooter.h"

namespace veltrune::AppVersionFooter {

QString labelFor(const std::optional<QString>& version, const std::optional<QString>& build) {
    const QString shortVersion = version && !version->isEmpty() ? *version : QStringLiteral("dev");
    const QString number = build && !build->isEmpty() ? *build : QStringLiteral("0");
    return shortVersion + QStringLiteral(" (") + number + QStringLiteral(")");
}

const QString& label() {
    static const QString text = labelFor(QStringLiteral(VELTRUNE_APP_VERSION), QStringLiteral(VELTRUNE_APP_BUILD));
    return text;
}

} // namespace veltrune::AppVersionFooter
