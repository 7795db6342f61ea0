/*
 * Custom-painted main button of a wizard step. Three flags drive enabling, layout and paint:
 * m_ready, m_busy and m_hovered. applyEnabled enables the button only when it is ready and not
 * busy. setBusy also shows the spinner and widens the size hint. titleRect and placeSpinner share
 * one computation, so the painted title and the spinner widget always line up. Each setter returns
 * early on an unchanged value, so a step's sync can call setState on every store change without
 * churn.
 */
#include "VeltruneSetup/wizard/WizardPrimaryButton.h"

#include "VeltruneSetup/components/AppTheme.h"
#include "VeltruneSetup/components/VTFocusRing.h"
#include "VeltruneSetup/components/Typography.h"
#include "VeltruneSetup/components/VTPaint.h"
#include "VeltruneSetup/components/VTSpinner.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QShortcut>

#include <cmath>

namespace veltrune {

namespace {

constexpr int controlHeight = 36;
constexpr int horizontalPadding = 16;
constexpr int spinnerGap = 8;
constexpr qreal cornerRadius = 8;

} // namespace

WizardPrimaryButton::WizardPrimaryButton(const QString& title, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent), m_action(std::move(action)),
      m_spinner(new VTSpinner(VTSpinner::Size::small, this)) {
    setObjectName(QStringLiteral("primaryButton"));
    setText(title);
    setAccessibleName(title);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    VTFocusRing::setShape(this, cornerRadius);
    // White, to stand out against the accent fill.
    m_spinner->setColor(ThemeColor(QColor(Qt::white)));
    m_spinner->hide();
    // The default action: Return anywhere in the window, unless the focused field takes it or a
    // focused button does (installKeyboardActivation: Return presses the focused button).
    for (const QKeySequence& keys : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}) {
        auto* shortcut = new QShortcut(keys, this, nullptr, nullptr, Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] {
            // Only a visible, enabled button answers Return, and it goes through click(), so the
            // clicked handler's own ready and busy checks still apply.
            if (isVisible() && isEnabled()) {
                click();
            }
        });
    }
    connect(this, &QAbstractButton::clicked, this, [this] {
        // A click that slipped through while busy or not ready does nothing.
        if (m_action && m_ready && !m_busy) {
            m_action();
        }
    });
}

void WizardPrimaryButton::setTitle(const QString& title) {
    if (title == text()) {
        return;
    }
    setText(title);
    setAccessibleName(title);
    updateGeometry();
    update();
}

void WizardPrimaryButton::setBusy(bool busy) {
    if (busy == m_busy) {
        return;
    }
    // m_busy must be set before placeSpinner, because titleRect reads it to leave room for the
    // spinner.
    m_busy = busy;
    m_spinner->setVisible(busy);
    applyEnabled();
    updateGeometry();
    placeSpinner();
    update();
}

void WizardPrimaryButton::setReady(bool ready) {
    if (ready == m_ready) {
        return;
    }
    m_ready = ready;
    applyEnabled();
}

void WizardPrimaryButton::setState(const QString& title, bool busy, bool ready) {
    setTitle(title);
    setBusy(busy);
    setReady(ready);
}

void WizardPrimaryButton::applyEnabled() {
    // Busy also disables the button, so it takes no press while an action is running.
    setEnabled(m_ready && !m_busy);
    update();
}

QFont WizardPrimaryButton::titleFont() const {
    return vtFont(TextStyle::body, FontWeight::medium);
}

int WizardPrimaryButton::titleWidth() const {
    const qreal advance = QFontMetricsF(titleFont()).horizontalAdvance(text());
    // Example: a title advance of 60.2 counts as 96; one of 130.4 counts as 131.
    return qMax(minimumTitleWidth, int(std::ceil(advance)));
}

QSize WizardPrimaryButton::sizeHint() const {
    // Example: an idle 96-wide title gives 32 + 96 = 128 by 36. Busy, with a spinner 16 wide, it
    // grows by 16 + 8 to 152.
    int width = 2 * horizontalPadding + titleWidth();
    if (m_busy) {
        width += m_spinner->sizeHint().width() + spinnerGap;
    }
    return QSize(width, controlHeight);
}

QSize WizardPrimaryButton::minimumSizeHint() const {
    return sizeHint();
}

QRect WizardPrimaryButton::titleRect() const {
    const int total = titleWidth() + (m_busy ? m_spinner->sizeHint().width() + spinnerGap : 0);
    // The title and the busy spinner with its gap are centred as one block, but never start left
    // of the 16-point padding. Example: width 200, idle title 96: left = max(16, 52) = 52 and x =
    // 52. Busy with a 16-wide spinner: total is 120, left is 40 and x is 64.
    const int left = qMax(horizontalPadding, (width() - total) / 2);
    const int x = left + (m_busy ? m_spinner->sizeHint().width() + spinnerGap : 0);
    return QRect(x, 0, titleWidth(), height());
}

void WizardPrimaryButton::placeSpinner() {
    const QSize s = m_spinner->sizeHint();
    const QRect title = titleRect();
    m_spinner->setGeometry(
        QRect(QPoint(title.left() - spinnerGap - s.width(), (height() - s.height()) / 2), s));
}

void WizardPrimaryButton::resizeEvent(QResizeEvent* event) {
    // A new width changes the centring, so the spinner is placed again.
    placeSpinner();
    QAbstractButton::resizeEvent(event);
}

void WizardPrimaryButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = QRectF(rect());
    // Only a disabled button that is not busy is dimmed to 45%. A busy one keeps full opacity and
    // gets the lighter fill below instead.
    if (!isEnabled() && !m_busy) {
        painter.setOpacity(0.45);
    }
    QColor fill = AppTheme::accent().resolved();
    // Precedence: pressed is darkest, then hover (only while enabled), then busy's 75% alpha fill.
    if (isDown()) {
        fill = fill.darker(118);
    } else if (m_hovered && isEnabled()) {
        fill = fill.darker(108);
    } else if (m_busy) {
        fill.setAlphaF(0.75f);
    }
    painter.fillPath(continuousRoundedRect(bounds, cornerRadius), fill);
    painter.setFont(titleFont());
    painter.setPen(Qt::white);
    const QRect title = titleRect();
    const QString shown = QFontMetricsF(titleFont()).elidedText(text(), Qt::ElideRight, title.width());
    painter.drawText(title, Qt::AlignCenter, shown);
}

void WizardPrimaryButton::enterEvent(QEnterEvent* event) {
    // Hover is tracked by hand because paintEvent needs it to pick the fill.
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void WizardPrimaryButton::leaveEvent(QEvent* event) {
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace veltrune
