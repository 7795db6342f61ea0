/*
 * Builds a changed copy of a JSON document at one pointer, removing the member or putting parsed
 * JSON text in its place; the input is left as it was.
 */
#include "tests/support/RecordBreakage.h"

#include <stdexcept>

namespace veltrune::test {

nlohmann::json withMember(const nlohmann::json& document, const QString& pointer, const QByteArray& replacement) {
    nlohmann::json changed = document;
    const nlohmann::json::json_pointer path(pointer.toStdString());
    // A pointer to nothing throws rather than creating a member.
    if (!changed.contains(path)) {
        throw std::invalid_argument("no member at " + pointer.toStdString());
    }
    if (replacement.isEmpty()) {
        nlohmann::json& parent = changed[path.parent_pointer()];
        if (parent.is_array()) {
            // Array elements go by index and later ones shift down: removing "/items/1" from
            // [a,b,c] gives [a,c].
            parent.erase(static_cast<std::size_t>(std::stoul(path.back())));
        } else {
            parent.erase(path.back());
        }
    } else {
        // Text that is not valid JSON makes parse throw.
        changed[path] = nlohmann::json::parse(replacement.constBegin(), replacement.constEnd());
    }
    return changed;
}

} // namespace veltrune::test
