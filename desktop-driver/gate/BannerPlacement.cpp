#include "desktop-driver/gate/BannerPlacement.h"

#include <algorithm>

namespace veltrune::driver::bannerPlacement {

QRect frame(const QList<Screen>& screens, QPoint pointer, int height) {
    QRect area = fallbackArea;
    if (!screens.isEmpty()) {
        area = screens.first().available;
        for (const Screen& screen : screens) {
            if (screen.frame.contains(pointer)) {
                area = screen.available;
                break;
            }
        }
    }
    // Never taller than the area: the buttons at the bottom must stay on screen.
    const int shownHeight = std::max(1, std::min(height, area.height() - 2 * margin));
    return {area.x() + area.width() - width - margin, area.y() + margin, width, shownHeight};
}

} // namespace veltrune::driver::bannerPlacement
