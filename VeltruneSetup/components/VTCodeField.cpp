/*
 * Lets the user enter a one-time code, drawn as a row of boxes over a nearly transparent QLineEdit
 * that covers the whole widget and does the real typing, pasting and focus. Each text change goes
 * through codeDidChange, which keeps only decimal digits up to the length and writes the filtered
 * text back. It then stores m_code, refreshes the spoken value, emits codeChanged and, when the
 * code is full, calls onComplete. Painting reads m_code and the input's focus, and the event
 * filter repaints on focus changes so the highlighted box follows. The ViewLifecycle callback
 * moves focus into the input.
 */
#include "VeltruneSetup/components/VTCodeField.h"

#include "VeltruneSetup/components/AppTheme.h"
#include "VeltruneSetup/components/Typography.h"
#include "VeltruneSetup/components/VTAccessibility.h"
#include "VeltruneSetup/components/VTPaint.h"
#include "VeltruneSetup/components/ViewLifecycle.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>

namespace veltrune {

namespace {
constexpr qreal boxWidth = 40;
constexpr qreal boxHeight = 48;
constexpr qreal boxSpacing = 8;
} // namespace

VTCodeField::VTCodeField(int length, const QString& spokenLabel, std::function<void(const QString&)> onComplete,
                         QWidget* parent)
    : QWidget(parent), m_length(qMax(0, length)), m_onComplete(std::move(onComplete)), m_input(new QLineEdit(this)) {
    setObjectName(QStringLiteral("VTCodeField"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::IBeamCursor);

    m_input->setObjectName(QStringLiteral("codeLineEdit"));
    m_input->setFrame(false);
    m_input->setFont(vtFont(TextStyle::title2));
    // These hints only ask input methods for digits; filtered is what actually enforces them.
    m_input->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    m_input->setContextMenuPolicy(Qt::DefaultContextMenu);
    // Practically invisible, yet it still takes clicks and focus.
    auto* opacity = new QGraphicsOpacityEffect(m_input);
    opacity->setOpacity(0.015);
    m_input->setGraphicsEffect(opacity);
    makeAccessibilityElement(m_input, QAccessible::EditableText);
    m_input->setAccessibleName(spokenLabel);
    // The hidden input is the accessible element: its name is the spoken label, and its value is
    // "Empty" or the digits.
    m_input->setProperty("vtAccessibleValue", spokenValue());
    m_input->installEventFilter(this);

    // Every text change, typed, pasted or set through setCode, runs through codeDidChange.
    connect(m_input, &QLineEdit::textChanged, this, [this](const QString& value) { codeDidChange(value); });
    new ViewLifecycle(this, [this] { m_input->setFocus(Qt::OtherFocusReason); });
}

// Walks UCS-4 so a digit outside the BMP counts as one character, and maps any Unicode decimal
// digit to ASCII: "1٢-34 5" with a length of 4 gives "1234".
QString VTCodeField::filtered(const QString& text, int length) {
    QString digits;
    const auto ucs4 = text.toUcs4();
    for (char32_t c : ucs4) {
        if (digits.size() >= length) break;
        if (QChar::category(c) == QChar::Number_DecimalDigit) {
            digits.append(QChar(u'0' + QChar::digitValue(c)));
        }
    }
    return digits;
}

void VTCodeField::setCode(const QString& code) {
    if (code == m_input->text()) {
        // The same value again still runs the checks, as a write of the binding would.
        codeDidChange(code);
        return;
    }
    // setText emits textChanged, which runs codeDidChange.
    m_input->setText(code);
}

void VTCodeField::codeDidChange(const QString& value) {
    const QString result = filtered(value, m_length);
    if (result != value) {
        // The write-back is itself a change and runs these steps again.
        m_input->setText(result);
    } else if (m_code != result) {
        m_code = result;
        m_input->setProperty("vtAccessibleValue", spokenValue());
        Q_EMIT codeChanged(m_code);
        update();
    }
    // An already complete code passed again through setCode also reaches onComplete.
    if (result.size() == m_length && m_onComplete) {
        m_onComplete(result);
    }
}

bool VTCodeField::isFocused() const {
    return m_input->hasFocus();
}

int VTCodeField::activeBox() const {
    // Returns -1 when unfocused or when there are no boxes; otherwise the next empty box, or the
    // last one when full (a length of 6 with 6 digits gives 5).
    if (!isFocused() || m_length == 0) return -1;
    return qMin(int(m_code.size()), m_length - 1);
}

QString VTCodeField::spokenValue() const {
    if (m_code.isEmpty()) return QStringLiteral("Empty");
    QStringList digits;
    for (QChar c : m_code) digits << QString(c);
    // Spacing the digits out ("1 2 3") makes screen readers speak them one by one.
    return digits.join(QLatin1Char(' '));
}

QSize VTCodeField::sizeHint() const {
    // Six boxes give 6 × 40 + 5 × 8 = 280.
    const qreal width = m_length * boxWidth + qMax(0, m_length - 1) * boxSpacing;
    return QSize(int(width), int(boxHeight));
}

QRectF VTCodeField::boxRect(int index) const {
    const QSize hint = sizeHint();
    // The row is centred in the widget, and box i starts i × 48 from its left end.
    const qreal left = (width() - hint.width()) / 2.0;
    const qreal top = (height() - boxHeight) / 2.0;
    // Box 0 stands at the leading edge: on the right in a right-to-left layout.
    return visualRect(this, QRectF(left + index * (boxWidth + boxSpacing), top, boxWidth, boxHeight));
}

void VTCodeField::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFont font = vtFont(TextStyle::title2, FontWeight::semibold);
    painter.setFont(font);
    const int active = activeBox();
    for (int i = 0; i < m_length; ++i) {
        const QRectF box = boxRect(i);
        painter.fillPath(continuousRoundedRect(box, 8), AppTheme::fieldBackground().resolved());
        // The active box gets a 2-point accent border; the others get a 1-point separator border.
        if (i == active) {
            strokeInside(painter, box, 8, AppTheme::accent().resolved(), 2);
        } else {
            strokeInside(painter, box, 8, AppTheme::separator().resolved(), 1);
        }
        if (i < m_code.size()) {
            painter.setPen(AppTheme::label().resolved());
            painter.drawText(box, Qt::AlignCenter, QString(m_code[i]));
        }
    }
}

void VTCodeField::mousePressEvent(QMouseEvent* event) {
    // A press that reaches the field itself still moves focus to the hidden input.
    m_input->setFocus(Qt::MouseFocusReason);
    event->accept();
}

void VTCodeField::resizeEvent(QResizeEvent* event) {
    // The input always covers the whole field, so clicks and the context menu land on it.
    m_input->setGeometry(rect());
    QWidget::resizeEvent(event);
}

void VTCodeField::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LayoutDirectionChange) update();
    QWidget::changeEvent(event);
}

bool VTCodeField::eventFilter(QObject* watched, QEvent* event) {
    // Focus entering or leaving the input changes which box is active, so the field repaints.
    if (watched == m_input && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        update();
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace veltrune
