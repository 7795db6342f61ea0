#pragma once

#include <QWidget>

namespace veltrune {

// The product's 44-point tile: a faint accent square holding the app icon (the resource
// ":/veltrune/AppIcon.png") or, without one, a gradient tile with the QR viewfinder symbol.
// Decoration, hidden from assistive technology.
class BrandMark : public QWidget {
    Q_OBJECT
public:
    explicit BrandMark(QWidget* parent = nullptr);

    // Where the app icon is looked for.
    static QString appIconResource();
    // Whether the tile shows the app icon (otherwise the gradient tile).
    bool showsAppIcon() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace veltrune
