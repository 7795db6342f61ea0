#pragma once

#include <QWidget>

namespace veltrune {

// What a scroll area of a page or a step holds: one column at most `maxColumnWidth` wide, centred
// or at the leading edge, as tall as its content needs for that width (or the viewport, when
// taller). It reports its height for a width, so the scroll area knows how far it scrolls.
class VTColumnCanvas : public QWidget {
public:
    VTColumnCanvas(QWidget* column, int maxColumnWidth, Qt::Alignment alignment, QWidget* parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int columnWidth(int width) const { return qMin(width, m_maxColumnWidth); }

    QWidget* m_column;
    int m_maxColumnWidth;
    Qt::Alignment m_alignment;
};

} // namespace veltrune
