#pragma once

#include <QWidget>

namespace veltrune {

// The rounded field a text field's input or a picker's segments sit in: the field background
// with a 1-point separator border inside, corner radius 8, in the colours of the appearance.
// While a text input inside it has the focus, the border is the accent colour, 2 points wide.
class VTFieldFrame : public QWidget {
    Q_OBJECT
public:
    explicit VTFieldFrame(QWidget* parent = nullptr);

    // Whether a text input inside has the focus.
    bool isFocused() const;

    static constexpr qreal cornerRadius = 8;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace veltrune
