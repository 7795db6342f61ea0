#include "tools/vault/GraphemeCount.h"

#include <unicode/brkiter.h>
#include <unicode/utext.h>

#include <memory>
#include <stdexcept>

namespace veltrune::vault {

namespace {

struct TextClose {
    void operator()(UText* text) const { utext_close(text); }
};

} // namespace

std::size_t countGraphemes(std::string_view utf8, std::size_t limit) {
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<UText, TextClose> text(
        utext_openUTF8(nullptr, utf8.data(), static_cast<int64_t>(utf8.size()), &status));
    const std::unique_ptr<icu::BreakIterator> clusters(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) {
        throw std::runtime_error("grapheme segmentation unavailable");
    }
    clusters->setText(text.get(), status);
    if (U_FAILURE(status)) {
        throw std::runtime_error("grapheme segmentation failed");
    }
    std::size_t count = 0;
    while (count <= limit && clusters->next() != icu::BreakIterator::DONE) {
        ++count;
    }
    return count;
}

} // namespace veltrune::vault
