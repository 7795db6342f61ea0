/*
 * Keeps at most one child in a margin-free column, and makes a new one through the caller's
 * factory only when hold() gets a different identity.
 */
#include "VeltruneSetup/components/IdentityHolder.h"

#include <QVBoxLayout>

namespace veltrune {

IdentityHolder::IdentityHolder(QWidget* parent) : QWidget(parent), m_layout(new QVBoxLayout(this)) {
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
}

IdentityHolder::~IdentityHolder() {
    // The child goes first, while the holder is still whole.
    clear();
}

bool IdentityHolder::hold(const QString& identity, const Factory& make) {
    // When a factory returned nothing, no child is kept, so the same identity makes hold() call
    // the factory again.
    if (m_child && m_identity == identity) {
        return false;
    }
    clear();
    m_identity = identity;
    m_child = make();
    if (!m_child) {
        return false;
    }
    // Counts only children actually made.
    ++m_generation;
    m_layout->addWidget(m_child);
    m_child->show();
    Q_EMIT replaced(m_child);
    return true;
}

void IdentityHolder::clear() {
    m_identity.reset();
    if (QWidget* old = m_child) {
        m_child = nullptr;
        m_layout->removeWidget(old);
        // m_child is nulled and the widget taken out of the layout before deletion, so current()
        // gives nullptr while the old child's destructor runs.
        delete old;
    }
}

} // namespace veltrune
