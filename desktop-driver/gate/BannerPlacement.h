#pragma once

#include <QList>
#include <QPoint>
#include <QRect>

namespace veltrune::driver {

// Where the approval banner goes: the top-right corner of the screen under the pointer.
namespace bannerPlacement {

constexpr int width = 380;
constexpr int margin = 12;
// The area used when there is no screen at all.
constexpr QRect fallbackArea{0, 0, 1440, 900};

struct Screen {
    QRect frame;
    // The frame without panels and docks.
    QRect available;
};

// The banner's frame for its height: `width` wide, `margin` from the top and right edges of
// the available area of the first screen whose frame holds `pointer`, else of the first
// screen (the primary one), else of `fallbackArea`. A banner taller than the area is cut to
// the area's height less the two margins.
QRect frame(const QList<Screen>& screens, QPoint pointer, int height);

} // namespace bannerPlacement

} // namespace veltrune::driver
