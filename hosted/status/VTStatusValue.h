#pragma once

#include "hosted/status/VTRole.h"

#include <QString>

#include <optional>

namespace veltrune {

// One status in display form: the pill's text, its tone, the name of its icon (a system
// symbol name the screens draw), an optional second line, whether the state is in progress
// (the screens animate it), and whether it is the "Update required" value. Immutable once
// built; two values are equal when all six fields are.
class VTStatusValue {
public:
    VTStatusValue(QString label, VTRole role, QString symbol, std::optional<QString> detail = std::nullopt,
                  bool live = false, bool isUpdateRequired = false);

    const QString& label() const { return m_label; }
    VTRole role() const { return m_role; }
    const QString& symbol() const { return m_symbol; }
    const std::optional<QString>& detail() const { return m_detail; }
    bool live() const { return m_live; }
    bool isUpdateRequired() const { return m_isUpdateRequired; }

    // "Update required": the service sent a state this version of the app does not know.
    static const VTStatusValue& updateRequired();
    // "Unknown": the state is not known yet (no record, no reading).
    static const VTStatusValue& unknown();

    bool operator==(const VTStatusValue&) const = default;

private:
    QString m_label;
    VTRole m_role;
    QString m_symbol;
    std::optional<QString> m_detail;
    bool m_live;
    bool m_isUpdateRequired;
};

} // namespace veltrune
