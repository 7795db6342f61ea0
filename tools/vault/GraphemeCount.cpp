#include "tools/vault/GraphemeCount.h"

// Only the declarations: the library itself is opened when first needed (see below). The
// headers rename every function to its versioned symbol (ubrk_open is ubrk_open_72), which
// is the name looked up, so headers and library always agree.
#include <unicode/ubrk.h>
#include <unicode/utext.h>
#include <unicode/uvernum.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

#include <dlfcn.h>

namespace veltrune::vault {

namespace {

#define VELTRUNE_SYMBOL_NAME(function) VELTRUNE_SYMBOL_QUOTE(function)
#define VELTRUNE_SYMBOL_QUOTE(function) #function

// The few ICU functions the count needs. Most accounts are ASCII and never load ICU: the
// helper stays short-lived and quick without linking it.
struct Icu {
    decltype(&utext_openUTF8) openText = nullptr;
    decltype(&utext_close) closeText = nullptr;
    decltype(&ubrk_open) openBreaks = nullptr;
    decltype(&ubrk_setUText) setText = nullptr;
    decltype(&ubrk_next) next = nullptr;
    decltype(&ubrk_close) closeBreaks = nullptr;
};

template <typename Function>
bool resolve(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

// ICU's common library of the version the headers describe, or nullptr when it is missing.
const Icu* icu() {
    static const std::unique_ptr<const Icu> loaded = []() -> std::unique_ptr<const Icu> {
        void* library = dlopen("libicuuc.so." U_ICU_VERSION_SHORT, RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) {
            return nullptr;
        }
        auto functions = std::make_unique<Icu>();
        const bool complete = resolve(library, VELTRUNE_SYMBOL_NAME(utext_openUTF8), functions->openText) &&
                              resolve(library, VELTRUNE_SYMBOL_NAME(utext_close), functions->closeText) &&
                              resolve(library, VELTRUNE_SYMBOL_NAME(ubrk_open), functions->openBreaks) &&
                              resolve(library, VELTRUNE_SYMBOL_NAME(ubrk_setUText), functions->setText) &&
                              resolve(library, VELTRUNE_SYMBOL_NAME(ubrk_next), functions->next) &&
                              resolve(library, VELTRUNE_SYMBOL_NAME(ubrk_close), functions->closeBreaks);
        return complete ? std::move(functions) : nullptr;
    }();
    return loaded.get();
}

// In ASCII text every character is its own cluster except that CR LF is one (the only
// grapheme cluster rule that joins two ASCII characters).
std::size_t countAscii(std::string_view text, std::size_t limit) {
    std::size_t count = 0;
    for (std::size_t index = 0; index < text.size() && count <= limit; ++index) {
        if (!(text[index] == '\n' && index > 0 && text[index - 1] == '\r')) {
            ++count;
        }
    }
    return count;
}

std::size_t countWithIcu(std::string_view utf8, std::size_t limit) {
    const Icu* functions = icu();
    if (functions == nullptr) {
        throw std::runtime_error("grapheme segmentation unavailable");
    }
    UErrorCode status = U_ZERO_ERROR;
    const auto closeText = [functions](UText* text) { functions->closeText(text); };
    const std::unique_ptr<UText, decltype(closeText)> text(
        functions->openText(nullptr, utf8.data(), static_cast<int64_t>(utf8.size()), &status), closeText);
    const auto closeBreaks = [functions](UBreakIterator* breaks) { functions->closeBreaks(breaks); };
    // "" is the root locale: the default rules for extended grapheme clusters.
    const std::unique_ptr<UBreakIterator, decltype(closeBreaks)> clusters(
        functions->openBreaks(UBRK_CHARACTER, "", nullptr, 0, &status), closeBreaks);
    if (U_SUCCESS(status)) {
        functions->setText(clusters.get(), text.get(), &status);
    }
    if (U_FAILURE(status)) {
        throw std::runtime_error("grapheme segmentation failed");
    }
    std::size_t count = 0;
    while (count <= limit && functions->next(clusters.get()) != UBRK_DONE) {
        ++count;
    }
    return count;
}

} // namespace

std::size_t countGraphemes(std::string_view utf8, std::size_t limit) {
    const bool ascii = std::all_of(utf8.begin(), utf8.end(), [](char byte) { return (byte & 0x80) == 0; });
    return ascii ? countAscii(utf8, limit) : countWithIcu(utf8, limit);
}

} // namespace veltrune::vault
