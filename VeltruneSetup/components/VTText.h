#pragma once

#include "VeltruneSetup/components/AppTheme.h"
#include "VeltruneSetup/components/Typography.h"

#include <QWidget>

namespace veltrune {

// A text in one of the design's styles and colours: wraps within the width it gets, stops after
// `maxLines` lines (0: no limit) and ends a cut text with "…". Its colour is resolved while it
// paints, so it follows the appearance. Speaks its text.
class VTText : public QWidget {
    Q_OBJECT
public:
    explicit VTText(const QString& text = {}, TextStyle style = TextStyle::body, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);

    void setFontSpec(const FontSpec& spec);
    void setStyle(TextStyle style, FontWeight weight = FontWeight::regular);
    FontSpec fontSpec() const { return m_spec; }

    void setColor(const ThemeColor& color);
    ThemeColor color() const { return m_color; }

    // 0 means as many lines as the text needs.
    void setMaxLines(int lines);
    int maxLines() const { return m_maxLines; }
    // Whether the text may break onto further lines; a text that may not stays on one line
    // and is cut with "…" when too narrow.
    void setWrap(bool wrap);
    bool wraps() const { return m_wrap; }

    void setAlignment(Qt::Alignment alignment);
    Qt::Alignment alignment() const { return m_alignment; }
    // Extra space between letters, in points.
    void setTracking(qreal points);
    // Shows the text in upper case; the spoken text stays as given.
    void setUppercase(bool upper);

    // The lines as laid out for `width` (the last one cut with "…" when the text goes on).
    QStringList linesForWidth(int width) const;
    // Where the first line's baseline stands below the top, for a text aligned to the top.
    qreal firstBaseline() const;
    // Whether the text, laid out at the current width, was cut.
    bool isTruncated() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Layout {
        QStringList lines;
        bool truncated = false;
    };
    Layout layoutFor(qreal width) const;
    QFont currentFont() const;
    QString shownText() const;
    void relayout();

    QString m_text;
    FontSpec m_spec;
    ThemeColor m_color;
    int m_maxLines = 0;
    bool m_wrap = true;
    bool m_uppercase = false;
    qreal m_tracking = 0;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignTop;
};

} // namespace veltrune
