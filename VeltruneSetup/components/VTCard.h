#pragma once

#include <QWidget>

class QVBoxLayout;

namespace veltrune {

// A rounded surface: the content stacked top to bottom (leading-aligned, no spacing) inside a
// margin of `padding` on every edge, on the surface colour with a 1-point separator border drawn
// inside the card's bounds. Takes the full width it is offered.
class VTCard : public QWidget {
    Q_OBJECT
public:
    explicit VTCard(qreal padding = 16, QWidget* parent = nullptr);

    QVBoxLayout* contentLayout() const { return m_layout; }
    void addWidget(QWidget* widget);
    qreal padding() const { return m_padding; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal m_padding;
    QVBoxLayout* m_layout;
};

} // namespace veltrune
