/*
 * Defines the constructor and the two shared statuses. Each shared status is a function-local
 * static built once, on the first call, and returned by const reference, so callers copy or
 * compare it instead of building it again.
 */
#include "hosted/status/VTStatusValue.h"

#include <utility>

namespace veltrune {

VTStatusValue::VTStatusValue(QString label, VTRole role, QString symbol, std::optional<QString> detail, bool live,
                             bool isUpdateRequired)
    : m_label(std::move(label)),
      m_role(role),
      m_symbol(std::move(symbol)),
      m_detail(std::move(detail)),
      m_live(live),
      m_isUpdateRequired(isUpdateRequired) {}

// This is the only value here with isUpdateRequired set, and temperature() checks that flag to
// pass it through unchanged.
const VTStatusValue& VTStatusValue::updateRequired() {
    static const VTStatusValue value(
        QStringLiteral("Update required"), VTRole::neutral, QStringLiteral("arrow.up.circle"),
        QStringLiteral("This version of Veltrune doesn't recognise something the server sent. Update the app to see it."),
        false, true);
    return value;
}

const VTStatusValue& VTStatusValue::unknown() {
    static const VTStatusValue value(QStringLiteral("Unknown"), VTRole::neutral, QStringLiteral("questionmark.circle"));
    return value;
}

} // namespace veltrune
