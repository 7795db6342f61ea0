/*
 * Encodes a text with libqrencode into a grid of dark and light modules, and renders that grid to
 * a plain black-on-white image.
 */
#include "VeltruneSetup/components/QRCodeImage.h"

#include <qrencode.h>

#include <memory>

namespace veltrune::QRCodeImage {

std::optional<Modules> modules(const QString& text) {
    if (text.isEmpty()) {
        return std::nullopt;
    }
    const QByteArray bytes = text.toUtf8();
    // Version 0 lets the library pick the smallest version that fits; the unique_ptr frees the
    // code with QRcode_free on every return path.
    std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeData(int(bytes.size()), reinterpret_cast<const unsigned char*>(bytes.constData()), 0, QR_ECLEVEL_M),
        &QRcode_free);
    if (!code || code->width <= 0) {
        return std::nullopt;
    }
    Modules result;
    result.size = code->width;
    result.dark.resize(qsizetype(code->width) * code->width);
    for (int i = 0; i < result.dark.size(); ++i) {
        // Bit 0 of each byte says whether the module is dark.
        result.dark[i] = (code->data[i] & 1) != 0;
    }
    return result;
}

QImage make(const QString& text) {
    const auto code = modules(text);
    if (!code) {
        return {};
    }
    constexpr int scale = 12;
    // A version 1 code is 21 modules wide, which gives 252 by 252 pixels; the image has no margin
    // beyond the modules.
    QImage image(code->size * scale, code->size * scale, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int y = 0; y < code->size; ++y) {
        for (int x = 0; x < code->size; ++x) {
            if (!code->at(x, y)) continue;
            for (int dy = 0; dy < scale; ++dy) {
                // Writes pixels straight into each scan line; Format_RGB32 stores one QRgb per
                // pixel, so x * scale + dx is the pixel's column.
                auto* line = reinterpret_cast<QRgb*>(image.scanLine(y * scale + dy));
                for (int dx = 0; dx < scale; ++dx) line[x * scale + dx] = qRgb(0, 0, 0);
            }
        }
    }
    return image;
}

} // namespace veltrune::QRCodeImage
