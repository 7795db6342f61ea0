// Reads arbitrary text as an opened or pasted link, and builds links from it. Beyond not
// crashing: a token the reader accepts never holds a link's separators, a built pairing link
// reads back as a pairing link whenever its claim can be encoded, and an install page is
// always a valid link.
#include "hosted/local/LinkText.h"
#include "hosted/local/URIParts.h"
#include "hosted/local/VeltruneLinks.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

void exercise(const QString& text) {
    using namespace veltrune;
    const VeltruneLinks::Incoming incoming = VeltruneLinks::parse(text);
    if (const auto token = incoming.token()) {
        check(token->size() >= 32);
        for (const QChar separator : QStringView(u" :/?#&=+%@")) {
            check(!token->contains(separator));
        }
    }
    if (const auto parts = URIParts::split(text)) {
        (void)parts->host();
        (void)parts->queryItems();
    }
    (void)LinkText::percentDecoded(text);

    // A claim that cannot be encoded (a lone surrogate) goes into the link as it is.
    const bool encodable = LinkText::percentEncoded(text, [](char32_t) { return false; }).has_value();
    const QString pairing = VeltruneLinks::pairing(text, VeltruneLinks::apiOrigin());
    check(!encodable || VeltruneLinks::parse(pairing).is<VeltruneLinks::Incoming::Pairing>());
    check(VeltruneLinks::providerInstall(text).isValid());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const char* bytes = reinterpret_cast<const char*>(data);
    // As UTF-8, the way links usually arrive, and as raw UTF-16 units, which can hold lone
    // surrogates.
    exercise(QString::fromUtf8(bytes, static_cast<qsizetype>(size)));
    exercise(QString(reinterpret_cast<const QChar*>(data), static_cast<qsizetype>(size / 2)));
    return 0;
}
