/*
 * Lays out a list row by hand, without a QLayout. geometryFor computes every child rectangle and
 * the body height for a given width. heightForWidth and placeChildren both use it, so the size
 * hints and the placed children always agree. The setters, and the side views showing or hiding,
 * call relayout. relayout places the children at the current width and asks the parent layout to
 * query the hints again. Rectangles are computed left to right and mirrored through visualRect for
 * right-to-left layouts.
 */
#include "VeltruneSetup/components/VTRow.h"

#include "VeltruneSetup/components/AppTheme.h"
#include "VeltruneSetup/components/VTPaint.h"
#include "VeltruneSetup/components/VTRoleColors.h"
#include "VeltruneSetup/components/VTText.h"

#include <QEvent>
#include <QPainter>

#include <utility>

namespace veltrune {

namespace {
// All values are in points. leadingSide is both the width and the height of the leading view's
// square.
constexpr int insetX = 16;
constexpr int insetY = 12;
constexpr int leadingSide = 28;
constexpr int spacing = 12;
constexpr int spacerMin = 8;
constexpr int stackSpacing = 8;
constexpr int labelSpacing = 2;
} // namespace

VTRow::VTRow(const QString& title, const std::optional<QString>& subtitle, std::optional<VTRole> subtitleRole,
             bool showsDivider, QWidget* leading, QWidget* trailing, QWidget* parent)
    : QWidget(parent), m_title(new VTText(title, TextStyle::body, this)),
      m_subtitle(new VTText({}, TextStyle::subheadline, this)), m_showsDivider(showsDivider) {
    setObjectName(QStringLiteral("VTRow"));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Height-for-width makes parent layouts ask heightForWidth, since the stacked form is taller
    // at narrow widths.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    m_title->setObjectName(QStringLiteral("rowTitleText"));
    m_title->setStyle(TextStyle::body, FontWeight::semibold);
    // The title stays on one line, so its natural width is what wideWidth measures.
    m_title->setWrap(false);
    m_subtitle->setObjectName(QStringLiteral("rowSubtitleText"));
    m_subtitle->setMaxLines(2);
    // This sets the subtitle's visibility and colour once at construction; an absent subtitle
    // stays hidden.
    setSubtitle(subtitle, subtitleRole);
    setLeading(leading);
    setTrailing(trailing);
}

void VTRow::setTitle(const QString& title) {
    m_title->setText(title);
    relayout();
}

void VTRow::setSubtitle(const std::optional<QString>& subtitle, std::optional<VTRole> role) {
    m_subtitle->setText(subtitle.value_or(QString()));
    // A hidden subtitle takes no space and lowers the minimum height from 64 to 44.
    m_subtitle->setVisible(subtitle.has_value());
    m_subtitle->setColor(role ? roleColor(*role) : AppTheme::muted());
    relayout();
}

void VTRow::setShowsDivider(bool shows) {
    m_showsDivider = shows;
    relayout();
}

void VTRow::setLeading(QWidget* leading) {
    if (m_leading == leading)
        return;
    // std::exchange stores the new view before the old one is deleted at once. Passing the current
    // view again returns early above, so it is not deleted.
    delete std::exchange(m_leading, leading);
    adopt(leading);
    relayout();
}

void VTRow::setTrailing(QWidget* trailing) {
    if (m_trailing == trailing)
        return;
    delete std::exchange(m_trailing, trailing);
    adopt(trailing);
    relayout();
}

void VTRow::adopt(QWidget* view) {
    // A null view means none; there is nothing to adopt.
    if (!view)
        return;
    // A view its owner hid (a hidden gate, say) stays hidden: the row never decides for its
    // children whether they show.
    const bool hiddenByOwner =
        view->testAttribute(Qt::WA_WState_ExplicitShowHide) && view->testAttribute(Qt::WA_WState_Hidden);
    view->setParent(this);
    // setParent leaves a widget hidden, so its visibility has to be applied again after the
    // reparent.
    view->setVisible(!hiddenByOwner);
    // The row makes room for it, or takes the room back, whenever it shows or hides.
    view->installEventFilter(this);
}

// ShowToParent and HideToParent follow the child's own show and hide calls, not the row's, so
// hasLeading and hasTrailing track the child itself.
bool VTRow::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == m_leading || watched == m_trailing) &&
        (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent)) {
        relayout();
    }
    return QWidget::eventFilter(watched, event);
}

bool VTRow::hasLeading() const {
    // isHidden reflects an explicit hide only, so the layout does not change while the whole row
    // is off screen.
    return m_leading && !m_leading->isHidden();
}

bool VTRow::hasTrailing() const {
    return m_trailing && !m_trailing->isHidden();
}

bool VTRow::hasSubtitle() const {
    return !m_subtitle->isHidden();
}

bool VTRow::isStacked() const {
    // Uses the same threshold as geometryFor, at the current width.
    return width() < wideWidth();
}

int VTRow::dividerInset() const {
    // With a leading view this is 16 + 28 + 12 = 56.
    return hasLeading() ? insetX + leadingSide + spacing : insetX;
}

int VTRow::stackedTrailingIndent() const {
    return hasLeading() ? leadingSide + spacing : 0;
}

int VTRow::labelsNaturalWidth() const {
    int width = m_title->sizeHint().width();
    if (hasSubtitle()) {
        width = qMax(width, m_subtitle->sizeHint().width());
    }
    return width;
}

// Example with a leading view, a 200-wide title and an 80-wide trailing view: 32 + 200 + 40 + 20 +
// 92 = 384.
int VTRow::wideWidth() const {
    int width = 2 * insetX + labelsNaturalWidth();
    if (hasLeading())
        width += leadingSide + spacing;
    // Texts, spacer and trailing view are spaced like the rest of the line.
    width += spacing + spacerMin;
    if (hasTrailing())
        width += spacing + m_trailing->sizeHint().width();
    return width;
}

VTRow::Geometry VTRow::geometryFor(int width) const {
    Geometry g;
    g.stacked = width < wideWidth();
    const int leadingPart = hasLeading() ? leadingSide + spacing : 0;
    const QSize trailingHint = hasTrailing() ? m_trailing->sizeHint() : QSize(0, 0);

    int labelsWidth = 0;
    if (g.stacked) {
        // Even when stacked, the labels keep `spacing` free on their right.
        labelsWidth = width - 2 * insetX - leadingPart - spacing;
    } else {
        labelsWidth = width - 2 * insetX - leadingPart - spacing - spacerMin -
                      (hasTrailing() ? spacing + trailingHint.width() : 0);
    }
    // Clamped so the texts are never asked for a height at a zero or negative width.
    labelsWidth = qMax(1, labelsWidth);
    const int titleHeight = m_title->heightForWidth(labelsWidth);
    const int subtitleHeight = hasSubtitle() ? m_subtitle->heightForWidth(labelsWidth) : 0;
    const int labelsHeight = titleHeight + (hasSubtitle() ? labelSpacing + subtitleHeight : 0);

    // The first line is as tall as the taller of the leading square and the labels.
    const int lineHeight = qMax(hasLeading() ? leadingSide : 0, labelsHeight);
    int contentHeight = 0;
    if (g.stacked) {
        contentHeight = lineHeight + (hasTrailing() ? stackSpacing + trailingHint.height() : 0);
    } else {
        contentHeight = qMax(lineHeight, trailingHint.height());
    }
    // Example: a 20-high title, no subtitle and no side views give a content height of 20, a body
    // of max(44, 44) = 44, and a top of 12.
    const int minimum = hasSubtitle() ? 64 : 44;
    g.bodyHeight = qMax(minimum, contentHeight + 2 * insetY);
    // This centres the content vertically when the minimum height is larger than the content
    // needs.
    const int top = (g.bodyHeight - contentHeight) / 2;

    // The first line: leading view and texts, centred on each other.
    const int lineTop = g.stacked ? top : top + (contentHeight - lineHeight) / 2;
    int x = insetX;
    if (hasLeading()) {
        g.leading = QRect(x, lineTop + (lineHeight - leadingSide) / 2, leadingSide, leadingSide);
        x += leadingSide + spacing;
    }
    const int labelsTop = lineTop + (lineHeight - labelsHeight) / 2;
    g.title = QRect(x, labelsTop, labelsWidth, titleHeight);
    if (hasSubtitle()) {
        g.subtitle = QRect(x, labelsTop + titleHeight + labelSpacing, labelsWidth, subtitleHeight);
    }
    if (hasTrailing()) {
        if (g.stacked) {
            const int indent = insetX + stackedTrailingIndent();
            // The stacked width is capped at the room left after the indent and the right inset,
            // and clamped at 0 below.
            const int trailingWidth = qMin(trailingHint.width(), width - indent - insetX);
            g.trailing =
                QRect(indent, top + lineHeight + stackSpacing, qMax(0, trailingWidth), trailingHint.height());
        } else {
            // In the wide form the trailing view is pinned to the right inset and centred
            // vertically.
            g.trailing = QRect(width - insetX - trailingHint.width(),
                               top + (contentHeight - trailingHint.height()) / 2, trailingHint.width(),
                               trailingHint.height());
        }
    }
    return g;
}

QSize VTRow::sizeHint() const {
    const int width = wideWidth();
    // The preferred width is the one at which nothing stacks.
    return QSize(width, heightForWidth(width));
}

QSize VTRow::minimumSizeHint() const {
    // This leaves at least 40 points for the labels. With a trailing view, it also leaves room for
    // that view's minimum width on its stacked line.
    int width = 2 * insetX + (hasLeading() ? leadingSide + spacing : 0) + spacing + 40;
    if (hasTrailing()) {
        width = qMax(width, 2 * insetX + stackedTrailingIndent() + m_trailing->minimumSizeHint().width());
    }
    return QSize(width, heightForWidth(width));
}

int VTRow::heightForWidth(int width) const {
    // The divider adds one pixel row below the body.
    return geometryFor(width).bodyHeight + (m_showsDivider ? 1 : 0);
}

void VTRow::relayout() {
    placeChildren();
    // updateGeometry makes the parent layout read the changed hints.
    updateGeometry();
}

void VTRow::placeChildren() {
    const Geometry g = geometryFor(width());
    // Laid out from the left, placed from the leading edge.
    if (hasLeading()) m_leading->setGeometry(visualRect(this, g.leading));
    m_title->setGeometry(visualRect(this, g.title));
    if (hasSubtitle()) m_subtitle->setGeometry(visualRect(this, g.subtitle));
    if (hasTrailing()) m_trailing->setGeometry(visualRect(this, g.trailing));
    // Repaints, since the divider inset can change with the leading view.
    update();
}

bool VTRow::event(QEvent* event) {
    if (event->type() == QEvent::LayoutDirectionChange) {
        // Mirrors the children at an unchanged size; the event still reaches QWidget below.
        placeChildren();
    }
    // With no QLayout on the row, a layout request is answered here and consumed.
    if (event->type() == QEvent::LayoutRequest) {
        relayout();
        return true;
    }
    return QWidget::event(event);
}

void VTRow::resizeEvent(QResizeEvent* event) {
    // The children are placed at the new width before the base handler runs.
    placeChildren();
    QWidget::resizeEvent(event);
}

void VTRow::paintEvent(QPaintEvent*) {
    if (!m_showsDivider)
        return;
    QPainter painter(this);
    // The divider sits on the last pixel row, the one heightForWidth adds, and runs from the inset
    // to the far edge.
    const int y = height() - 1;
    painter.fillRect(visualRect(this, QRect(dividerInset(), y, width() - dividerInset(), 1)), AppTheme::separator().resolved());
}

} // namespace veltrune
