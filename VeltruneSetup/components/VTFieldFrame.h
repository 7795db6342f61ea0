#pragma once

#include <QWidget>

namespace veltrune {

// The rounded field a text field's input or a picker's segments sit in: the field background
// with a 1-point separator border inside, corner radius 8, in the colours of the appearance.
class VTFieldFrame : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    static constexpr qreal cornerRadius = 8;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace veltrune
