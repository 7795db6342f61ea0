/*
 * Holds at most one VTInlineError in a vertical layout. setError compares the copy, the fix title
 * and whether a fix exists with the last ones, and only on a difference deletes and rebuilds the
 * card. Visibility follows whether a card exists and is reapplied on every parent change. afterFix
 * is what FocusKeeper asks for when the fix button leads focus.
 */
#include "VeltruneSetup/components/VTErrorSlot.h"

#include "VeltruneSetup/components/FocusKeeper.h"
#include "VeltruneSetup/components/UiEnv.h"
#include "VeltruneSetup/components/VTButton.h"
#include "VeltruneSetup/components/VTInlineError.h"
#include "VeltruneSetup/components/WidgetVisibility.h"

#include <QEvent>
#include <QVBoxLayout>

namespace veltrune {

VTErrorSlot::VTErrorSlot(const QMargins& margins, QWidget* parent) : QWidget(parent), m_layout(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("errorSlot"));
    m_layout->setContentsMargins(margins);
    m_layout->setSpacing(0);
    // Inside a card it takes the card's width.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    applyVisibility();
}

void VTErrorSlot::setError(const std::optional<ErrorCopy>& copy, std::function<void()> fix) {
    // The short form passes no fix title of its own and stamps the card with the scheduler's
    // clock.
    setError(copy, std::nullopt, std::move(fix), UiEnv::current().scheduler().now());
}

void VTErrorSlot::setError(const std::optional<ErrorCopy>& copy, const std::optional<QString>& fixTitle,
                           std::function<void()> fix, const QDateTime& at) {
    const bool hasFix = static_cast<bool>(fix);
    // The last term rebuilds when a copy is set but no card exists. A different fix closure alone
    // does not rebuild, so the existing card keeps the fix it was made with.
    if (copy == m_copy && fixTitle == m_fixTitle && hasFix == m_hasFix && (m_card != nullptr) == copy.has_value()) {
        return;
    }
    m_copy = copy;
    m_fixTitle = fixTitle;
    m_hasFix = hasFix;
    delete m_card;
    m_card = nullptr;
    if (copy) {
        m_card = new VTInlineError(*copy, fixTitle, std::move(fix), at);
        m_layout->addWidget(m_card);
        if (QWidget* button = m_card->fixButton()) {
            // The button while it shows (afterFix() names it first), else where the fix led.
            FocusKeeper::lead(button, this, [this] { return afterFix(); });
        }
    }
    applyVisibility();
}

QWidget* VTErrorSlot::afterFix() const {
    if (m_card && m_card->fixButton() && m_card->fixButton()->isVisible()) return m_card->fixButton();
    if (m_fixLeadsTo) return m_fixLeadsTo();
    // This is the last resort, used when neither a visible fix button nor a destination applies.
    return FocusKeeper::firstControlAround(this);
}

void VTErrorSlot::applyVisibility() {
    const bool shows = m_card != nullptr;
    // Without a parent the slot may only hide, because showing a parentless widget would open a
    // top-level window.
    if (parentWidget()) {
        setShown(this, shows);
    } else if (!shows) {
        hide();
    }
}

bool VTErrorSlot::event(QEvent* event) {
    if (event->type() == QEvent::ParentChange) {
        applyVisibility();
    }
    return QWidget::event(event);
}

} // namespace veltrune
