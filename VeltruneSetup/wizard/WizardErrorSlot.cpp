/*
 * Holds at most one VTInlineError. setCopy returns early when the copy equals the last one.
 * Otherwise it deletes the old card and builds a new one from the copy, the stored fix action and
 * the scheduler's current time. The slot starts hidden and hides itself again whenever the copy is
 * empty.
 */
#include "VeltruneSetup/wizard/WizardErrorSlot.h"

#include "VeltruneSetup/components/UiEnv.h"
#include "VeltruneSetup/components/VTInlineError.h"

#include <QVBoxLayout>

namespace veltrune {

WizardErrorSlot::WizardErrorSlot(std::function<void()> fix, QWidget* parent)
    : QWidget(parent), m_fix(std::move(fix)), m_layout(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("errorSlot"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    setVisible(false);
}

void WizardErrorSlot::setCopy(const std::optional<ErrorCopy>& copy) {
    if (copy == m_copy) {
        return;
    }
    m_copy = copy;
    if (m_card) {
        delete m_card;
        m_card = nullptr;
    }
    if (copy) {
        m_card = new VTInlineError(*copy, std::nullopt, m_fix, UiEnv::current().scheduler().now());
        m_card->setObjectName(QStringLiteral("inlineError"));
        m_layout->addWidget(m_card);
    }
    setVisible(copy.has_value());
}

} // namespace veltrune
