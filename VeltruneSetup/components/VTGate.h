#pragma once

#include <QString>

namespace veltrune {

// The availability of one control: open (usable), hidden (not shown, takes no space) or blocked
// (shown disabled with the reason under it).
class VTGate {
public:
    enum class Kind { open, hidden, blocked };

    static VTGate open() { return VTGate(Kind::open, {}); }
    static VTGate hidden() { return VTGate(Kind::hidden, {}); }
    static VTGate blocked(const QString& reason) { return VTGate(Kind::blocked, reason); }

    Kind kind() const { return m_kind; }
    // The reason of a blocked gate, shown verbatim; empty otherwise.
    const QString& reason() const { return m_reason; }

    bool operator==(const VTGate&) const = default;

private:
    VTGate(Kind kind, QString reason) : m_kind(kind), m_reason(std::move(reason)) {}

    Kind m_kind;
    QString m_reason;
};

} // namespace veltrune
