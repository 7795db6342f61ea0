#pragma once

#include <QWidget>

namespace veltrune {

// A QR code of `text` on a white tile (white in both appearances): `size` points square for the
// code, 12 points of white margin around it, corner radius 14 and a faint border. Modules are
// drawn as sharp squares at any size. Without a code (an empty text, or one too long) the tile
// shows a grey QR symbol a third of `size` tall instead. One image element, spoken as
// `spokenLabel`.
class VTQRCode : public QWidget {
    Q_OBJECT
public:
    VTQRCode(const QString& text, qreal size, const QString& spokenLabel, QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return m_text; }
    qreal codeSize() const { return m_size; }
    // Whether the tile shows a code (otherwise the placeholder symbol).
    bool showsCode() const;
    // The square the code (or the placeholder) is drawn in.
    QRectF codeRect() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    qreal m_size;
};

} // namespace veltrune
