#pragma once

#include <QColor>
#include <QWidget>

#include <functional>

namespace veltrune::driver {

// The approval banner's window: frameless, above other windows, shown without taking the
// focus from the app in front, yet taking Return once the person clicks into it. It paints
// its own rounded, bordered background.
class BannerPanel final : public QWidget {
public:
    BannerPanel();

    void setBorderColor(const QColor& color);
    QColor borderColor() const { return m_borderColor; }
    void setBorderWidth(qreal width);
    qreal borderWidth() const { return m_borderWidth; }

    // Called when Return or Enter is pressed while the banner has the keyboard.
    void onReturn(std::function<void()> action) { m_onReturn = std::move(action); }

    static constexpr int cornerRadius = 14;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QColor m_borderColor;
    qreal m_borderWidth = 2.0;
    std::function<void()> m_onReturn;
};

} // namespace veltrune::driver
