#include "desktop-driver/gate/BannerPlacement.h"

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
    return {area.x() + area.width() - width - margin, area.y() + margin, width, height};
}

} // namespace veltrune::driver::bannerPlacement
