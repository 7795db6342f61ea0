/*
 * Draws a row of equal-width toggle segments on a rounded track and tracks which one is chosen.
 * The constructor makes one Segment per title, lays them out with stretch 1 inside a 2-pixel
 * inset, and joins them with makeRadioGroup. A click runs setCurrentIndex and then emits picked.
 * setCurrentIndex updates the stored index and each segment's check state, so a call from code
 * moves the choice without emitting picked.
 */
#include "VeltruneSetup/wizard/WizardSegmentedPicker.h"

#include "VeltruneSetup/components/AppTheme.h"
#include "VeltruneSetup/components/Typography.h"
#include "VeltruneSetup/components/VTAccessibility.h"
#include "VeltruneSetup/components/VTFocusRing.h"
#include "VeltruneSetup/components/VTPaint.h"
#include "VeltruneSetup/components/VTRadioGroup.h"

#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>

#include <cmath>

namespace veltrune {

namespace {

constexpr int trackInset = 2;
constexpr int segmentHeight = 24;

// One segment: its title on the chosen surface when checked.
class Segment : public QAbstractButton {
public:
    explicit Segment(const QString& title) {
        setText(title);
        setAccessibleName(title);
        setCheckable(true);
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        makeAccessibleChoice(this, QAccessible::RadioButton);
        VTFocusRing::setShape(this, 5);
    }

    QSize sizeHint() const override {
        const QFontMetricsF metrics(font());
        // Adds 24 pixels of room around the title and fixes the height at segmentHeight: a
        // 60-pixel title gives 84×24.
        return QSize(int(std::ceil(metrics.horizontalAdvance(text()))) + 24, segmentHeight);
    }
    // The minimum equals the hint, so a segment never shrinks below its title.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF bounds = QRectF(rect());
        // Only the checked segment gets the raised surface and border; unchecked segments let the
        // picker's track show through.
        if (isChecked()) {
            const QPainterPath shape = continuousRoundedRect(bounds, 5);
            painter.fillPath(shape, AppTheme::surface().resolved());
            strokeInside(painter, bounds, 5, AppTheme::separator().resolved(), 1);
        }
        painter.setFont(vtFont(TextStyle::callout, isChecked() ? FontWeight::medium : FontWeight::regular));
        painter.setPen(AppTheme::label().resolved());
        painter.drawText(bounds, Qt::AlignCenter, text());
    }
};

} // namespace

WizardSegmentedPicker::WizardSegmentedPicker(const QString& label, const QStringList& titles, int maxWidth,
                                             QWidget* parent)
    : QWidget(parent) {
    setAccessibleName(label);
    setMaximumWidth(maxWidth);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* layout = new QHBoxLayout(this);
    // The inset keeps segments 2 pixels inside the track so its border and rounded corners stay
    // visible around them.
    layout->setContentsMargins(trackInset, trackInset, trackInset, trackInset);
    layout->setSpacing(2);
    for (int index = 0; index < titles.size(); ++index) {
        auto* segment = new Segment(titles[index]);
        segment->setFont(vtFont(TextStyle::callout));
        layout->addWidget(segment, 1);
        m_segments.append(segment);
        // Each segment captures its own index by value. setCurrentIndex runs first, so
        // currentIndex() already reports the new choice when picked is emitted.
        connect(segment, &QAbstractButton::clicked, this, [this, index] {
            setCurrentIndex(index);
            Q_EMIT picked(index);
        });
    }
    makeRadioGroup(m_segments);
}

void WizardSegmentedPicker::setCurrentIndex(int index) {
    // The index is stored as given. A value outside the segments, such as the initial −1, leaves
    // every segment unchecked.
    m_current = index;
    for (int i = 0; i < m_segments.size(); ++i) {
        // Only segments whose state differs are touched, so their toggled signals fire just for
        // real changes.
        if (m_segments[i]->isChecked() != (i == index)) {
            m_segments[i]->setChecked(i == index);
        }
    }
    update();
}

void WizardSegmentedPicker::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = QRectF(rect());
    // The track is a field-coloured shape with radius 7 and a 1-pixel inner stroke, painted behind
    // the segments.
    painter.fillPath(continuousRoundedRect(bounds, 7), AppTheme::fieldBackground().resolved());
    strokeInside(painter, bounds, 7, AppTheme::separator().resolved(), 1);
}

} // namespace veltrune
