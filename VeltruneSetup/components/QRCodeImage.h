#pragma once

#include <QImage>
#include <QString>
#include <QVector>

#include <optional>

namespace veltrune {

// QR codes of texts: the UTF-8 bytes of the text, error correction level M.
namespace QRCodeImage {

// The code's modules, row by row (true = dark), `size` modules square.
struct Modules {
    int size = 0;
    QVector<bool> dark;
    bool at(int x, int y) const { return dark[y * size + x]; }
};

// The modules of `text`'s code; nothing for the empty text or a text too long for a QR code.
std::optional<Modules> modules(const QString& text);

// The code as an image, each module 12 by 12 pixels, dark modules black on white; a null image
// for the empty text or a text too long for a QR code.
QImage make(const QString& text);

} // namespace QRCodeImage

} // namespace veltrune
