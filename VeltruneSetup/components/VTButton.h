#pragma once

#include "VeltruneSetup/components/AppTheme.h"
#include "VeltruneSetup/components/Typography.h"

#include <QAbstractButton>

#include <optional>

namespace veltrune {

class VTSpinner;

// The app's button, drawn with the theme's tokens in one of the design's styles and sizes. It
// shows a title, optionally after a symbol; while `busy` it shows a small spinner in place of
// its label (and keeps its size). Its accessible name is its title unless one is set.
class VTButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Style { plain, bordered, borderedProminent, link };
    enum class ControlSize { small, regular, large };

    explicit VTButton(const QString& title = {}, Style style = Style::bordered,
                      ControlSize size = ControlSize::regular, QWidget* parent = nullptr);

    // The title shown now.
    QString title() const { return text(); }
    virtual void setTitle(const QString& title);

    // A symbol drawn before the title; empty for none.
    void setSymbol(const QString& symbol);
    QString symbol() const { return m_symbol; }

    void setButtonStyle(Style style);
    Style buttonStyle() const { return m_style; }
    void setControlSize(ControlSize size);
    ControlSize controlSize() const { return m_size; }
    // The text style of the label; each control size has its own unless set.
    void setTextStyle(TextStyle style);

    // Draws the label in `color` instead of the style's own foreground.
    void setForegroundColor(const ThemeColor& color);

    // Sets the spoken name; an empty name goes back to speaking the title.
    void setSpokenLabel(const QString& label);

    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }

    // Where the symbol and the title are drawn: the symbol first from the leading edge, so on
    // the right in a right-to-left layout.
    struct Content {
        QRectF symbol;
        QRectF title;
    };
    Content contentRects() const;
    // Where the title's first baseline stands when the button is `height` high.
    qreal firstBaseline(int height) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QFont labelFont() const;
    qreal controlHeight() const;
    qreal horizontalPadding() const;
    qreal radius() const;
    void syncAccessibleName();
    void placeSpinner();

    QString m_symbol;
    QString m_spokenLabel;
    Style m_style;
    ControlSize m_size;
    std::optional<TextStyle> m_textStyle;
    std::optional<ThemeColor> m_foreground;
    bool m_busy = false;
    bool m_hovered = false;
    VTSpinner* m_spinner = nullptr;
};

} // namespace veltrune
