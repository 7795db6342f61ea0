/*
 * A segmented picker: a rounded field background holding one checkable Segment per label in an
 * exclusive QButtonGroup whose ids are the label indices. current(), setCurrent() and segment()
 * all go through those ids. currentChanged comes from the group's idClicked, so only clicks emit
 * it, and setCurrent() changes the choice silently.
 */
#include "VeltruneSetup/dashboard/SegmentedPicker.h"

#include "VeltruneSetup/components/AppTheme.h"
#include "VeltruneSetup/components/Typography.h"
#include "VeltruneSetup/components/VTAccessibility.h"
#include "VeltruneSetup/components/VTFocusRing.h"
#include "VeltruneSetup/components/VTRadioGroup.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace veltrune {

namespace {

class Segment : public QAbstractButton {
public:
    explicit Segment(const QString& label) {
        setText(label);
        setAccessibleName(label);
        setCheckable(true);
        // Each segment is presented to accessibility as a radio button, matching the group's
        // one-of-many choice.
        makeAccessibleChoice(this, QAccessible::RadioButton);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        VTFocusRing::setShape(this, 6, QMargins(2, 2, 2, 2));
    }

    QSize sizeHint() const override {
        const QFontMetrics metrics(vtFont(TextStyle::callout, FontWeight::medium));
        // The hint pads the medium-weight text by 24 across and 10 down. For example, text 40 wide
        // and 16 high asks for 64 by 26.
        return {metrics.horizontalAdvance(text()) + 24, metrics.height() + 10};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The 2-pixel inset matches the margins given to the focus ring in the constructor.
        const QRectF box = QRectF(rect()).adjusted(2, 2, -2, -2);
        if (isChecked()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(AppTheme::surface().resolved());
            painter.drawRoundedRect(box, 6, 6);
            painter.setPen(QPen(AppTheme::separator().resolved(), 1));
            painter.setBrush(Qt::NoBrush);
            // The half-pixel inset puts the 1-pixel outline on pixel centres, so it draws as a
            // single sharp line.
            painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        }
        // Only the checked segment paints semibold in the label colour; the others use medium
        // weight in the muted colour.
        painter.setFont(vtFont(TextStyle::callout, isChecked() ? FontWeight::semibold : FontWeight::medium));
        painter.setPen((isChecked() ? AppTheme::label() : AppTheme::muted()).resolved());
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
};

} // namespace

SegmentedPicker::SegmentedPicker(const QString& title, const QStringList& labels, int current, QWidget* parent)
    : QWidget(parent), m_labels(labels), m_group(new QButtonGroup(this)) {
    setAccessibleName(title);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(0);
    for (int index = 0; index < labels.size(); ++index) {
        auto* segment = new Segment(labels[index]);
        // Tells apart choices of the same name in different pickers ("Not sure").
        segment->setAccessibleDescription(title);
        // The index becomes the button id, which is what current() returns and idClicked reports.
        m_group->addButton(segment, index);
        layout->addWidget(segment, 1);
    }
    m_group->setExclusive(true);
    // An index with no segment leaves none checked, and current() then returns -1, as
    // QButtonGroup::checkedId does with nothing checked.
    setCurrent(current);
    // This runs after every segment is added, so the radio-group behaviour covers all of them.
    makeRadioGroup(m_group->buttons());
    connect(m_group, &QButtonGroup::idClicked, this, [this](int index) { Q_EMIT currentChanged(index); });
}

int SegmentedPicker::current() const { return m_group->checkedId(); }

void SegmentedPicker::setCurrent(int index) {
    if (QAbstractButton* segment = m_group->button(index)) {
        segment->setChecked(true);
    }
}

QWidget* SegmentedPicker::segment(int index) const { return m_group->button(index); }

void SegmentedPicker::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppTheme::fieldBackground().resolved());
    painter.drawRoundedRect(QRectF(rect()), 8, 8);
}

} // namespace veltrune
