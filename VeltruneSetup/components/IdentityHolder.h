#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace veltrune {

// Holds one child widget per identity, where a screen switches on a value (a phase, a step, an
// account stage, a section, a prompt id). hold() with a new identity destroys the old child
// (its destructor is where "the screen goes away" work runs) and makes a new one; the same
// identity keeps the child, which then updates itself in place. The child fills the holder.
//
// Call hold() from a sync(), never from inside the child's own signal handlers: the old child
// is deleted at once.
class IdentityHolder : public QWidget {
    Q_OBJECT
public:
    using Factory = std::function<QWidget*()>;

    explicit IdentityHolder(QWidget* parent = nullptr);
    ~IdentityHolder() override;

    // True when a new child was made.
    bool hold(const QString& identity, const Factory& make);
    // Destroys the child; the next hold() makes a new one whatever its identity.
    void clear();

    QWidget* current() const { return m_child; }
    const std::optional<QString>& identity() const { return m_identity; }
    // Children made so far (for tests and diagnostics).
    int generation() const { return m_generation; }

Q_SIGNALS:
    // A new child was made and placed.
    void replaced(QWidget* child);

private:
    QVBoxLayout* m_layout;
    QWidget* m_child = nullptr;
    std::optional<QString> m_identity;
    int m_generation = 0;
};

} // namespace veltrune
