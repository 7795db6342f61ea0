/*
 * Lays out a spinner and a muted, single-line text in a row. The two ViewLifecycle callbacks drive
 * the wait: appearing starts one 15-second scheduler ticket, and either the ticket firing or the
 * view disappearing while the ticket is pending calls setSlow. setSlow swaps the text and
 * accessible name for slowText. m_started and m_slow together allow at most one wait per label.
 */
#include "VeltruneSetup/components/VTPendingLabel.h"

#include "VeltruneSetup/components/UiEnv.h"
#include "VeltruneSetup/components/VTAccessibility.h"
#include "VeltruneSetup/components/VTSpinner.h"
#include "VeltruneSetup/components/VTText.h"
#include "VeltruneSetup/components/ViewLifecycle.h"

#include <QHBoxLayout>

namespace veltrune {

VTPendingLabel::VTPendingLabel(const QString& text, QWidget* parent)
    : QWidget(parent), m_text(text), m_spinner(new VTSpinner(VTSpinner::Size::small)), m_label(new VTText(text, TextStyle::callout)) {
    setObjectName(QStringLiteral("VTPendingLabel"));
    // The row is a single element for assistive technology, named by the text currently shown.
    makeAccessibilityElement(this, QAccessible::StaticText);
    setAccessibleName(text);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(m_spinner, 0, Qt::AlignVCenter);
    m_label->setObjectName(QStringLiteral("pendingText"));
    m_label->setColor(AppTheme::muted());
    // A fixed size policy and no wrapping keep the label one line wide; setSlow calls
    // updateGeometry so the label can grow to fit the longer text.
    m_label->setWrap(false);
    row->addWidget(m_label, 1, Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    new ViewLifecycle(
        this,
        [this] {
            // A later appearance never restarts the wait, and a label that is already slow never
            // waits again.
            if (m_started || m_slow) return;
            m_started = true;
            m_ticket = UiEnv::current().scheduler().after(15.0, this, [this] {
                // Cleared before setSlow so the disappear callback does not try to cancel a ticket
                // that has already fired.
                m_ticket = 0;
                setSlow();
            });
        },
        [this] {
            // The wait is cut short; the label turns all the same.
            if (m_ticket != 0) {
                UiEnv::current().scheduler().cancel(m_ticket);
                m_ticket = 0;
                setSlow();
            }
        });
}

QString VTPendingLabel::slowText() {
    return QStringLiteral("Still waiting for this Mac\u2026");
}

QString VTPendingLabel::shownText() const {
    return m_slow ? slowText() : m_text;
}

void VTPendingLabel::setSlow() {
    m_slow = true;
    m_label->setText(slowText());
    setAccessibleName(slowText());
    updateGeometry();
}

} // namespace veltrune
