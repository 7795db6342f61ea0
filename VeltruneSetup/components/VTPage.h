#pragma once

#include <QScrollArea>

class QVBoxLayout;

namespace veltrune {

class VTText;

// A scrolling page: a header line with a large title, an optional subtitle and an optional
// accessory at its end standing on the title's first baseline, then the content, 24 points apart. The column is at most 760 points wide
// with its insets (32 at the sides, 24 above and below) and centred in a wider area; in a
// narrower one it fills the width.
class VTPage : public QScrollArea {
    Q_OBJECT
public:
    explicit VTPage(const QString& title, const QString& subtitle = {}, QWidget* parent = nullptr);

    void setAccessory(QWidget* accessory);
    QWidget* accessory() const { return m_accessory; }

    void addWidget(QWidget* widget);
    QVBoxLayout* contentLayout() const { return m_content; }

    void setTitle(const QString& title);
    void setSubtitle(const QString& subtitle);

    VTText* titleText() const { return m_title; }
    VTText* subtitleText() const { return m_subtitle; }
    // The centred column (header and content with their insets).
    QWidget* column() const { return m_column; }

    static constexpr int maxColumnWidth = 760;

private:
    VTText* m_title;
    VTText* m_subtitle;
    QWidget* m_column;
    QVBoxLayout* m_content;
    QWidget* m_header = nullptr;
    QWidget* m_accessory = nullptr;
};

} // namespace veltrune
