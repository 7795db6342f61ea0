#pragma once

#include "hosted/status/VTRole.h"

#include <QWidget>

namespace veltrune {

// A 28-point tile with a symbol in a tone's colour, the usual leading view of a row: a grey
// glyph on the tool-row background for the neutral tone, otherwise the tone's colour on its
// tint. Decoration, hidden from assistive technology (the row's texts carry the meaning).
class VTIconTile : public QWidget {
    Q_OBJECT
public:
    VTIconTile(const QString& symbol, VTRole role, QWidget* parent = nullptr);

    QString symbol() const { return m_symbol; }
    VTRole role() const { return m_role; }
    void setSymbol(const QString& symbol);
    void setRole(VTRole role);

    // The glyph's and the tile's colours under the current appearance.
    QColor glyphColor() const;
    QColor tileColor() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    VTRole m_role;
};

} // namespace veltrune
