#pragma once

#include "hosted/status/VTRole.h"

#include <QWidget>

#include <optional>

namespace veltrune {

class VTText;

// A list row: an optional 28-point leading view (usually a VTIconTile), the title (one line) and
// an optional subtitle (at most two lines, in its tone's colour or muted), trailing controls, and
// an optional divider under it. The row lays its parts side by side when they fit at their
// natural widths; otherwise it stacks the controls on a second line, lined up with the texts.
// 16 points of inset at the sides, 12 above and below, at least 44 points high (64 with a
// subtitle).
class VTRow : public QWidget {
    Q_OBJECT
public:
    VTRow(const QString& title, const std::optional<QString>& subtitle = std::nullopt,
          std::optional<VTRole> subtitleRole = std::nullopt, bool showsDivider = false,
          QWidget* leading = nullptr, QWidget* trailing = nullptr, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    void setSubtitle(const std::optional<QString>& subtitle, std::optional<VTRole> role = std::nullopt);
    void setShowsDivider(bool shows);
    bool showsDivider() const { return m_showsDivider; }
    // Replaces the leading or trailing view (nullptr for none); the row takes ownership. A view
    // that was hidden stays hidden and takes no space until it is shown.
    void setLeading(QWidget* leading);
    void setTrailing(QWidget* trailing);
    QWidget* leading() const { return m_leading; }
    QWidget* trailing() const { return m_trailing; }

    VTText* titleText() const { return m_title; }
    VTText* subtitleText() const { return m_subtitle; }

    // Whether the row currently shows its stacked form.
    bool isStacked() const;
    // Where the divider starts: 56 points with a leading view, 16 without.
    int dividerInset() const;
    // Where stacked controls start: 40 points past the inset with a leading view, 0 without.
    int stackedTrailingIndent() const;
    // The width at which everything fits side by side.
    int wideWidth() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct Geometry {
        bool stacked = false;
        QRect leading;
        QRect title;
        QRect subtitle;
        QRect trailing;
        int bodyHeight = 0;
    };
    Geometry geometryFor(int width) const;
    void adopt(QWidget* view);
    bool hasLeading() const;
    bool hasTrailing() const;
    bool hasSubtitle() const;
    int labelsNaturalWidth() const;
    void relayout();
    void placeChildren();

    VTText* m_title;
    VTText* m_subtitle;
    QWidget* m_leading = nullptr;
    QWidget* m_trailing = nullptr;
    bool m_showsDivider;
};

} // namespace veltrune
