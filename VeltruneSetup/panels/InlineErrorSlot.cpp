#include "VeltruneSetup/panels/InlineErrorSlot.h"

#include "VeltruneSetup/components/UiEnv.h"
#include "VeltruneSetup/components/VTInlineError.h"

#include <QEvent>
#include <QVBoxLayout>

namespace veltrune {

InlineErrorSlot::InlineErrorSlot(int topPadding, QWidget* parent) : QWidget(parent), m_layout(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("inlineErrorSlot"));
    m_layout->setContentsMargins(0, topPadding, 0, 0);
    m_layout->setSpacing(0);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    applyVisibility();
}

void InlineErrorSlot::setError(const std::optional<ErrorCopy>& copy, std::function<void()> fix) {
    if (copy == m_copy && (m_card != nullptr) == copy.has_value()) {
        return;
    }
    m_copy = copy;
    delete m_card;
    m_card = nullptr;
    if (copy) {
        m_card = new VTInlineError(*copy, std::nullopt, std::move(fix), UiEnv::current().scheduler().now());
        m_layout->addWidget(m_card);
    }
    applyVisibility();
}

// A slot without a parent is never shown as a window of its own: it only hides itself, and
// shows once it has a place.
void InlineErrorSlot::applyVisibility() {
    const bool shows = m_card != nullptr;
    if (parentWidget()) {
        setVisible(shows);
    } else if (!shows) {
        hide();
    }
}

bool InlineErrorSlot::event(QEvent* event) {
    if (event->type() == QEvent::ParentChange) {
        applyVisibility();
    }
    return QWidget::event(event);
}

} // namespace veltrune
