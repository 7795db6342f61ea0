/*
 * Decodes UTF-8 with a fresh decoder on each call; the ConvertInitialBom flag keeps a leading
 * U+FEFF as text.
 */
#include "hosted/json/Utf8Text.h"

#include <QStringDecoder>

namespace veltrune {

QString utf8Text(std::string_view bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

} // namespace veltrune
