#pragma once

#include <QString>
#include <QStringView>

#include <functional>
#include <optional>

// Character classes and percent-encoding for the links the app builds and reads.
namespace veltrune::LinkText {

// Whether the Unicode scalar is a letter, a mark or a number of any script (general
// categories L, M and N).
bool isLetterMarkOrNumber(char32_t scalar);

// The text with every scalar outside `allowed` written as the percent-encoded bytes of its
// UTF-8 form ("%20", "%C3%A9"; upper-case hex digits). None when the text holds a lone
// surrogate, which has no UTF-8 form.
std::optional<QString> percentEncoded(QStringView text, const std::function<bool(char32_t)>& allowed);

// The text with every "%" and two hex digits replaced by that byte, read as UTF-8. None when a
// "%" is not followed by two hex digits or the bytes are not UTF-8. A "+" stays a "+".
std::optional<QString> percentDecoded(QStringView text);

} // namespace veltrune::LinkText
