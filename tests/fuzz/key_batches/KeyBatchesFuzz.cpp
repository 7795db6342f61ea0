// The batches that bind spare keycodes for a text, and the UTF-8 decoding before them. The
// first byte picks the number of spare keycodes, the second how many distinct characters
// beyond the map the text draws from (around the number of spare keycodes); every further byte
// is a character, of the map or beyond it. Whatever the text: every character is typeable when
// its batch's keys go out, a character is bound to one keycode at a time, only spare keycodes
// are bound, and every batch but the last is full (no fewer batches would do). The whole
// input, read as UTF-8, decodes only when it is valid and then encodes back to itself.
#include "desktop-driver/keys/KeyBatches.h"
#include "tests/support/keyboard/Utf8.h"
#include "tests/fuzz/FuzzCheck.h"

#include <algorithm>
#include <map>
#include <set>

using namespace veltrune::driver;
using veltrune::fuzz::check;
using veltrune::test::utf8;

namespace {

bool inMap(std::uint32_t keysym) { return keysym < 0x80; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string raw(reinterpret_cast<const char*>(data), size);
    if (const auto points = keyBatches::codePoints(raw)) {
        check(utf8(*points) == raw);
    }
    if (size < 2) {
        return 0;
    }
    const std::size_t spareCount = data[0] % 24;
    // From four fewer to four more distinct characters beyond the map than spare keycodes.
    const long around = static_cast<long>(spareCount) + static_cast<long>(data[1] % 9) - 4;
    const std::size_t distinct = static_cast<std::size_t>(std::max(1L, around));
    std::vector<std::uint8_t> spare;
    for (std::size_t index = 0; index < spareCount; ++index) {
        spare.push_back(static_cast<std::uint8_t>(8 + index * 11 % 248));
    }
    std::vector<std::uint32_t> keysyms;
    for (std::size_t index = 2; index < size; ++index) {
        const std::uint8_t byte = data[index];
        keysyms.push_back(byte < 64 ? static_cast<std::uint32_t>('a' + byte % 26)
                                    : keyBatches::keysymOf(static_cast<char32_t>(0x4E00 + byte % distinct)));
    }

    const auto batches = keyBatches::plan(keysyms, inMap, spare);
    const bool needsSpare = std::any_of(keysyms.begin(), keysyms.end(), [](std::uint32_t k) { return !inMap(k); });
    if (!batches) {
        check(spare.empty() && needsSpare);
        return 0;
    }
    check(!spare.empty() || !needsSpare);
    std::map<std::uint8_t, std::uint32_t> bound;
    std::size_t next = 0;
    for (std::size_t number = 0; number < batches->size(); ++number) {
        const keyBatches::Batch& batch = (*batches)[number];
        check(batch.begin == next && batch.end > batch.begin && batch.end <= keysyms.size());
        int previous = -1;
        for (const keyBatches::Binding& binding : batch.bindings) {
            check(std::find(spare.begin(), spare.end(), binding.keycode) != spare.end());
            check(binding.keycode > previous);  // ascending, each keycode once
            previous = binding.keycode;
            check(!inMap(binding.keysym));
            bound[binding.keycode] = binding.keysym;
        }
        std::set<std::uint32_t> boundKeysyms;
        for (const auto& entry : bound) {
            check(boundKeysyms.insert(entry.second).second);
        }
        std::set<std::uint32_t> used;
        for (std::size_t index = batch.begin; index < batch.end; ++index) {
            check(inMap(keysyms[index]) || boundKeysyms.count(keysyms[index]) > 0);
            if (!inMap(keysyms[index])) {
                used.insert(keysyms[index]);
            }
        }
        // A batch bound only what its stretch types.
        for (const keyBatches::Binding& binding : batch.bindings) {
            check(used.count(binding.keysym) > 0);
        }
        if (number + 1 < batches->size()) {
            // Cut only where the next character would not fit.
            check(used.size() == spare.size() && used.count(keysyms[batch.end]) == 0 && !inMap(keysyms[batch.end]));
        }
        next = batch.end;
    }
    check(next == keysyms.size());
    return 0;
}
