/*
 * Keeps the last 2,000 bytes of a child's standard error, steps past continuation bytes left at
 * the start by the cut, and decodes the rest as UTF-8, falling back when decoding fails or yields
 * nothing.
 */
#include "hosted/local/StandardErrorTail.h"

#include <QStringDecoder>

namespace veltrune {

namespace {

constexpr qsizetype tailBytes = 2000;
// A UTF-8 character has at most three bytes after its first.
constexpr qsizetype maxContinuationBytes = 3;

bool isContinuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

} // namespace

QString standardErrorTail(const QByteArray& standardError, const QString& fallback) {
    QByteArrayView tail(standardError);
    if (tail.size() > tailBytes) {
        tail = tail.last(tailBytes);
        // At most three bytes are skipped, the most one character can leave behind after its first
        // byte is cut off.
        for (qsizetype skipped = 0; skipped < maxContinuationBytes && !tail.isEmpty() && isContinuation(tail.front());
             ++skipped) {
            tail = tail.sliced(1);
        }
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(tail);
    if (decoder.hasError() || text.isEmpty()) {
        return fallback;
    }
    return text;
}

} // namespace veltrune
