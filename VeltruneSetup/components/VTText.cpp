/*
 * Draws text with its own line breaking. layoutFor splits the text at newlines, breaks each
 * paragraph with QTextLayout at a given width, caps the total at a line limit and elides the last
 * allowed line. sizeHint, heightForWidth, isTruncated and paintEvent all go through layoutFor, so
 * measured and painted lines agree. Setters that can change the line breaks call relayout, which
 * updates the geometry and repaints; colour and alignment only repaint.
 */
#include "VeltruneSetup/components/VTText.h"

#include "VeltruneSetup/components/VTAccessibility.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>

#include <cmath>

namespace veltrune {

VTText::VTText(const QString& text, TextStyle style, QWidget* parent)
    : QWidget(parent), m_text(text), m_spec{style}, m_color(AppTheme::label()) {
    makeAccessibilityElement(this, QAccessible::StaticText);
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // The widget's own font tracks currentFont, though measuring and painting call currentFont
    // directly.
    setFont(currentFont());
}

void VTText::setText(const QString& text) {
    if (text == m_text) return;
    m_text = text;
    setAccessibleName(text);
    relayout();
}

void VTText::setFontSpec(const FontSpec& spec) {
    m_spec = spec;
    setFont(currentFont());
    relayout();
}

void VTText::setStyle(TextStyle style, FontWeight weight) {
    FontSpec font = m_spec;
    font.style = style;
    font.weight = weight;
    setFontSpec(font);
}

void VTText::setColor(const ThemeColor& color) {
    m_color = color;
    update();
}

void VTText::setMaxLines(int lines) {
    // A negative limit becomes 0, which layoutFor treats as no limit.
    m_maxLines = qMax(0, lines);
    relayout();
}

void VTText::setWrap(bool wrap) {
    m_wrap = wrap;
    relayout();
}

void VTText::setAlignment(Qt::Alignment alignment) {
    m_alignment = alignment;
    update();
}

void VTText::setTracking(qreal points) {
    m_tracking = points;
    setFont(currentFont());
    relayout();
}

void VTText::setUppercase(bool upper) {
    m_uppercase = upper;
    relayout();
}

QFont VTText::currentFont() const {
    QFont font = vtFont(m_spec);
    if (m_tracking != 0) {
        font.setLetterSpacing(QFont::AbsoluteSpacing, m_tracking);
    }
    return font;
}

QString VTText::shownText() const {
    return m_uppercase ? m_text.toUpper() : m_text;
}

void VTText::relayout() {
    updateGeometry();
    update();
}

VTText::Layout VTText::layoutFor(qreal width) const {
    Layout result;
    const QString text = shownText();
    const QFont font = currentFont();
    const QFontMetricsF metrics(font);
    // Without wrapping only one line shows in total, even for text with several paragraphs; with
    // wrapping, 0 means no limit.
    const int limit = (!m_wrap) ? 1 : m_maxLines;
    const QStringList paragraphs = text.split(QLatin1Char('\n'));
    const qreal available = qMax<qreal>(1.0, width);
    // With a line limit, no more of a paragraph can show than the limit's lines hold (counting
    // characters at no less than half the font's average width).
    const qreal narrowest = qMax<qreal>(1.0, metrics.averageCharWidth() / 2.0);
    // E.g. limit 2, width 200 and narrowest 3 keep 2 × (66 + 16) = 164 characters per paragraph;
    // -1 means no cut.
    const qsizetype reach = limit > 0 ? qsizetype(limit) * (qsizetype(available / narrowest) + 16) : -1;
    for (int p = 0; p < paragraphs.size(); ++p) {
        // A cut is remembered so that the last line still counts as truncated.
        const bool cut = reach > 0 && paragraphs[p].size() > reach;
        const QString paragraph = cut ? paragraphs[p].left(reach) : paragraphs[p];
        QTextLayout layout(paragraph, font);
        QTextOption option;
        option.setWrapMode(m_wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        int start = 0;
        bool empty = true;
        while (true) {
            QTextLine line = layout.createLine();
            if (!line.isValid()) break;
            empty = false;
            line.setLineWidth(available);
            start = line.textStart();
            // The limit counts lines across all paragraphs: with limit 3, the third line made
            // anywhere in the text ends the layout.
            if (limit > 0 && result.lines.size() == limit - 1) {
                // The last allowed line takes the rest of the text, cut to fit.
                // Eliding measures what it is given: give it no more than a line can hold (a
                // character is at least a point wide), not the rest of a very long text.
                const qsizetype cap = qsizetype(available) + 64;
                const QString rest = paragraph.mid(start, cap);
                // Something lies beyond this line: a cut paragraph, text past the line's end, or a
                // later paragraph.
                const bool more = cut || line.textStart() + line.textLength() < paragraph.size() || p + 1 < paragraphs.size();
                QString shown = metrics.elidedText(rest, Qt::ElideRight, available);
                // When the rest fits but more text follows, appending two ellipsis characters
                // makes the shown line end in an ellipsis whether or not it then needs eliding.
                if (more && shown == rest) {
                    shown = metrics.elidedText(rest + QStringLiteral("\u2026\u2026"), Qt::ElideRight, available);
                }
                // Truncated both when text lies beyond the line and when eliding shortened it.
                result.truncated = more || shown != rest;
                result.lines << shown;
                layout.endLayout();
                return result;
            }
            // Trimming drops the space where a line broke; "hello world" broken before "world"
            // keeps "hello".
            result.lines << paragraph.mid(start, line.textLength()).trimmed();
        }
        layout.endLayout();
        // A paragraph that produced no line still takes one empty line, so blank lines keep their
        // place in the count.
        if (empty) {
            result.lines << QString();
        }
    }
    return result;
}

QStringList VTText::linesForWidth(int width) const {
    return layoutFor(width).lines;
}

bool VTText::isTruncated() const {
    // Measured at the current width, so the answer changes as the widget is resized.
    return layoutFor(width()).truncated;
}

namespace {
constexpr qsizetype maxMeasured = 4096;
} // namespace

QSize VTText::sizeHint() const {
    const QFontMetricsF metrics(currentFont());
    qreal widest = 0;
    const QStringList paragraphs = shownText().split(QLatin1Char('\n'));
    for (const QString& paragraph : paragraphs) {
        // Past a few thousand characters a text is wider than any window: measuring the rest
        // changes nothing but the time it takes.
        widest = qMax(widest, metrics.horizontalAdvance(paragraph.left(maxMeasured)));
    }
    const int w = int(std::ceil(widest));
    // The preferred width is the widest paragraph unwrapped; the height is then found by laying
    // out at that width.
    return QSize(w, heightForWidth(qMax(1, w)));
}

QSize VTText::minimumSizeHint() const {
    const QFontMetricsF metrics(currentFont());
    // The minimum is "M…", a wide letter and an ellipsis, or the preferred width if that is
    // narrower, and one line high.
    const int w = int(std::ceil(qMin<qreal>(metrics.horizontalAdvance(QStringLiteral("M\u2026")), sizeHint().width())));
    return QSize(w, int(std::ceil(metrics.height())));
}

bool VTText::hasHeightForWidth() const {
    return true;
}

int VTText::heightForWidth(int width) const {
    const QFontMetricsF metrics(currentFont());
    // Never under one line: e.g. 3 lines at a 16.5-point line height give ceil(49.5) = 50.
    const qsizetype lines = qMax<qsizetype>(1, layoutFor(width).lines.size());
    return int(std::ceil(metrics.height() * qreal(lines)));
}

void VTText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QFont font = currentFont();
    painter.setFont(font);
    painter.setPen(m_color.resolved());
    const QFontMetricsF metrics(font);
    const Layout layout = layoutFor(width());
    const qreal lineHeight = metrics.height();
    const qreal total = lineHeight * qreal(layout.lines.size());
    qreal y = 0;
    // The block of lines is offset as a whole; when it is taller than the widget, centring or
    // bottom alignment starts it above the top edge.
    if (m_alignment & Qt::AlignVCenter) {
        y = (height() - total) / 2.0;
    } else if (m_alignment & Qt::AlignBottom) {
        y = height() - total;
    }
    for (const QString& line : layout.lines) {
        const QRectF rect(0, y, width(), lineHeight);
        // Left and right are leading and trailing: they swap in a right-to-left layout.
        painter.drawText(rect, int(QStyle::visualAlignment(layoutDirection(), m_alignment) & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter,
                         line);
        // Lines step by the font's full height, the same arithmetic heightForWidth uses.
        y += lineHeight;
    }
}

qreal VTText::firstBaseline() const {
    // E.g. height 18, ascent 13 and descent 4 give (18 - 17) / 2 + 13 = 13.5.
    const QFontMetricsF metrics(currentFont());
    // Each line is centred in a line's height: the baseline falls at the ascent.
    return (metrics.height() - (metrics.ascent() + metrics.descent())) / 2.0 + metrics.ascent();
}

void VTText::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ApplicationFontChange) {
        // The font is rebuilt from the spec so that it reflects the changed application font.
        setFont(currentFont());
        relayout();
    } else if (event->type() == QEvent::LayoutDirectionChange) {
        // The direction changes only the alignment, not the line breaks, so a repaint is enough.
        update();
    }
    QWidget::changeEvent(event);
}

} // namespace veltrune
