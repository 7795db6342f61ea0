#pragma once

#include "desktop-driver/atspi/AtspiFacts.h"

#include <string>
#include <string_view>

namespace veltrune::driver {

// How one AT-SPI element reads in the driver's words: its role and subrole ("AXButton",
// "AXLandmarkMain"), where its accessible name goes (the title, the description or the
// value, the split the original platform makes for web pages: a name taken from visible
// text is the title, one taken from an attribute is the description), and where its value
// comes from. The one table from AT-SPI to the driver's vocabulary.
struct AtspiMapping {
    enum class Name { title, description, value };
    enum class Value { none, text, name, checked, number };

    std::string role;
    std::string subrole;
    Name name = Name::title;
    Value value = Value::none;

    static AtspiMapping of(const AtspiFacts& facts);

    // Whether an element with these facts is hidden from view by the app itself (browser
    // views that are not shown): the driver reads it as an element with nothing in it.
    static bool hidden(const AtspiFacts& facts);
    // False when the facts show the element has no accessible name: Chromium says where every
    // name it gives comes from ("name-from") on each element it marks with its "tag" (web
    // content) or "class" (its own views), so such an element without "name-from" is
    // nameless and its name need not be asked for.
    static bool mayHaveName(const AtspiFacts& facts);
    static bool enabled(const AtspiFacts& facts) { return facts.has("enabled"); }
    static bool focused(const AtspiFacts& facts) { return facts.has("focused"); }
    // 1 checked, 0 not, 2 mixed: the number the original platform gives check boxes and
    // radio buttons.
    static double checkedNumber(const AtspiFacts& facts);

    // Whether a space-separated attribute value holds the token.
    static bool hasToken(std::string_view list, std::string_view token);
};

} // namespace veltrune::driver
