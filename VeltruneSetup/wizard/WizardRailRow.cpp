/*
 * Draws one step of the wizard's rail as a button and gives it its own accessibility interface.
 * The widget keeps a RailRow copy. setRow() stores new state, enables the button only when the row
 * is clickable, refreshes the spoken name and value, signals a selection change when `current`
 * flips, and repaints. paintEvent reads the same RailRow to choose the background, the marker
 * colour, a checkmark or number, and the title colour. A factory, installed on the first
 * construction, gives screen readers a RailRowAccessible for WizardRailRow objects, which reads
 * name, value and selected state back from row().
 */
#include "VeltruneSetup/wizard/WizardRailRow.h"

#include "VeltruneSetup/components/AppTheme.h"
#include "VeltruneSetup/components/Typography.h"
#include "VeltruneSetup/components/VTAccessibility.h"
#include "VeltruneSetup/components/VTFocusRing.h"
#include "VeltruneSetup/components/VTPaint.h"
#include "VeltruneSetup/components/VTSymbol.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace veltrune {

namespace {

// Layout metrics in pixels, shared by sizeHint() and paintEvent(). A row's width is 2×8 + 24 + 12
// plus the title's width, so a 100-pixel title asks for 152. Its height is max(24, font height) +
// 14.
constexpr int markerSize = 24;
constexpr int spacing = 12;
constexpr int railHorizontalPadding = 8;
constexpr int verticalPadding = 7;

// A button with a spoken value: the row's state (also its description, which reaches the
// desktop's bridge; the current row is also selected).
class RailRowAccessible : public QAccessibleWidget {
public:
    explicit RailRowAccessible(WizardRailRow* row) : QAccessibleWidget(row, QAccessible::Button) {}

    // Every row is selectable so a screen reader can report which one is current; `selected`
    // mirrors RailRow::current.
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.selectable = true;
        s.selected = static_cast<WizardRailRow*>(widget())->row().current;
        return s;
    }

    QString text(QAccessible::Text t) const override {
        auto* row = static_cast<WizardRailRow*>(widget());
        switch (t) {
        case QAccessible::Name:
            return row->row().accessibleLabel();
        case QAccessible::Value:
            return row->row().accessibleValue();
        default:
            return QAccessibleWidget::text(t);
        }
    }
    // No accessible children: the marker and title are painted, not widgets, so the row is a
    // single leaf element.
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    // The press action is listed only while the widget is enabled, which setRow() ties to
    // clickable(); a current or unreachable row lists none.
    QStringList actionNames() const override {
        QStringList names = QAccessibleWidget::actionNames();
        if (widget()->isEnabled()) {
            names.prepend(pressAction());
        }
        return names;
    }
    void doAction(const QString& action) override {
        // Going through click() runs the same path as a mouse press, so the button's clicked
        // handlers fire.
        if (action == pressAction() && widget()->isEnabled()) {
            static_cast<WizardRailRow*>(widget())->click();
            return;
        }
        QAccessibleWidget::doAction(action);
    }
};

QAccessibleInterface* railRowFactory(const QString& className, QObject* object) {
    // Compares against the class name Qt passes for the object, which includes the namespace.
    // Returning null lets Qt fall back to other factories or its default interface.
    if (className == QLatin1String("veltrune::WizardRailRow") && object && object->isWidgetType()) {
        return new RailRowAccessible(static_cast<WizardRailRow*>(object));
    }
    return nullptr;
}

} // namespace

WizardRailRow::WizardRailRow(SetupStep step, QWidget* parent) : QAbstractButton(parent) {
    // Function-local static: the factory is installed when the first row is built, and not again
    // for later rows.
    static const bool installed = [] {
        QAccessible::installFactory(railRowFactory);
        return true;
    }();
    Q_UNUSED(installed);
    m_row.step = step;
    setText(SetupSteps::title(step));
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    VTFocusRing::setShape(this, 8);
    // Out of reach until the rail says otherwise.
    setEnabled(false);
    // Set from the step alone so the row has a name and value before the first setRow().
    setAccessibleName(m_row.accessibleLabel());
    setAccessibleValue(this, m_row.accessibleValue());
}

void WizardRailRow::setRow(const RailRow& row) {
    // Equal state returns early, so a resync with unchanged rows sends no accessibility updates
    // and no repaint.
    if (row == m_row) {
        return;
    }
    // Captured before the assignment so a change in `current` can be detected below.
    const bool wasCurrent = m_row.current;
    m_row = row;
    const QString label = row.accessibleLabel();
    if (accessibleName() != label) {
        setAccessibleName(label);
    }
    setEnabled(row.clickable());
    setAccessibleValue(this, row.accessibleValue());
    // Only a flip of `current` sends the selected-state event; done and reachable changes reach
    // assistive tools through the value set above.
    if (wasCurrent != row.current) {
        QAccessible::State changed;
        changed.selected = true;
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
    }
    update();
}

QFont WizardRailRow::titleFont() const {
    return vtFont(TextStyle::body, m_row.current ? FontWeight::semibold : FontWeight::regular);
}

QSize WizardRailRow::sizeHint() const {
    // Measured with the semibold face used for the current row, so the hint does not change when
    // the row becomes current.
    const QFontMetricsF metrics(vtFont(TextStyle::body, FontWeight::semibold));
    const int textWidth = int(std::ceil(metrics.horizontalAdvance(text())));
    const int height = qMax(markerSize, int(std::ceil(metrics.height()))) + 2 * verticalPadding;
    return QSize(2 * railHorizontalPadding + markerSize + spacing + textWidth, height);
}

QSize WizardRailRow::minimumSizeHint() const {
    // Narrows to just the marker and padding; paintEvent elides the title to whatever width is
    // left.
    return QSize(2 * railHorizontalPadding + markerSize, sizeHint().height());
}

void WizardRailRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = QRectF(rect());
    if (m_row.current) {
        painter.fillPath(continuousRoundedRect(bounds, 8), AppTheme::accent().resolved(0.1));
    }

    // Vertically centred: in a 38-pixel-high row the marker spans y 7 to 31.
    const QRectF marker(railHorizontalPadding, (bounds.height() - markerSize) / 2.0, markerSize, markerSize);
    QColor circle;
    if (m_row.current) {
        circle = AppTheme::accent().resolved();
    } else if (m_row.done) {
        circle = AppTheme::statusSuccess().resolved(0.18);
    } else {
        circle = AppTheme::toolRowBackground().resolved();
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(circle);
    painter.drawEllipse(marker);

    // A done row shows a checkmark sized from the bold caption font in place of its number.
    if (m_row.done) {
        const QFont font = vtFont(TextStyle::caption, FontWeight::bold);
        const qreal size = symbolPixelSize(font);
        VTSymbol::paint(painter,
                        QRectF(marker.center().x() - size / 2, marker.center().y() - size / 2, size, size),
                        QStringLiteral("checkmark"), AppTheme::statusSuccess().resolved(), FontWeight::bold);
    } else {
        FontSpec face;
        face.style = TextStyle::caption;
        face.weight = FontWeight::semibold;
        face.monospaced = true;
        painter.setFont(vtFont(face));
        painter.setPen(m_row.current ? QColor(Qt::white) : AppTheme::muted().resolved());
        painter.drawText(marker, Qt::AlignCenter, m_row.markerText());
    }

    const qreal x = marker.right() + spacing;
    painter.setFont(titleFont());
    // Unreachable rows are muted; the current row keeps the label colour even though it is not
    // clickable.
    painter.setPen(m_row.current || m_row.reachable ? AppTheme::label().resolved()
                                                    : AppTheme::muted().resolved());
    // The title starts at x = 8 + 24 + 12 = 44 and keeps trailing padding, so in a 200-pixel row
    // it gets 200 − 44 − 8 = 148 pixels.
    const QRectF titleRect(x, 0, bounds.width() - x - railHorizontalPadding, bounds.height());
    painter.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(titleFont()).elidedText(text(), Qt::ElideRight, titleRect.width()));
}

} // namespace veltrune
