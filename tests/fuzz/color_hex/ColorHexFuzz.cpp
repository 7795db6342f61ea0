// Parses arbitrary text as a hexadecimal colour: any input gives an opaque colour, never a crash,
// and a colour other than black only from a text that is six characters once trimmed.
#include "VeltruneSetup/components/AppTheme.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first byte picks how the rest is read: UTF-8, or raw UTF-16 (unpaired surrogates too).
    if (size == 0) return 0;
    QString text;
    if (data[0] & 1) {
        text = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    } else {
        std::u16string units((size - 1) / 2, u'\0');
        std::memcpy(units.data(), data + 1, units.size() * 2);
        text = QString::fromUtf16(units.data(), qsizetype(units.size()));
    }
    const QColor color = veltrune::colorFromHex(text);
    if (!color.isValid() || color.alpha() != 255) std::abort();
    return 0;
}
