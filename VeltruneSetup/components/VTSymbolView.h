#pragma once

#include "VeltruneSetup/components/AppTheme.h"
#include "VeltruneSetup/components/Typography.h"

#include <QWidget>

namespace veltrune {

// One symbol drawn `size` points square in a colour (resolved while painting). Decoration,
// hidden from assistive technology: the text beside it speaks.
class VTSymbolView : public QWidget {
    Q_OBJECT
public:
    VTSymbolView(const QString& symbol, qreal size, const ThemeColor& color, FontWeight weight = FontWeight::regular,
                 QWidget* parent = nullptr);

    void setSymbol(const QString& symbol);
    QString symbol() const { return m_symbol; }
    void setColor(const ThemeColor& color);
    ThemeColor color() const { return m_color; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    qreal m_size;
    ThemeColor m_color;
    FontWeight m_weight;
};

} // namespace veltrune
