#pragma once

#include <QWidget>

class QHBoxLayout;
class QVBoxLayout;

namespace veltrune {

class VTCard;
class VTText;

// A titled group: the title in upper case (spoken as given) with an optional accessory at the end
// of the header line, the content in a card without padding (rows bring their own insets), and
// an optional footer under the card.
class VTSection : public QWidget {
    Q_OBJECT
public:
    explicit VTSection(const QString& title, const QString& footer = {}, QWidget* parent = nullptr);

    // The view at the end of the header line; replaces any earlier one (nullptr for none).
    void setAccessory(QWidget* accessory);
    QWidget* accessory() const { return m_accessory; }

    void addWidget(QWidget* widget);
    QVBoxLayout* contentLayout() const;

    void setTitle(const QString& title);
    // An empty footer shows nothing below the card.
    void setFooter(const QString& footer);

    VTText* titleText() const { return m_title; }
    VTText* footerText() const { return m_footer; }
    VTCard* card() const { return m_card; }

private:
    VTText* m_title;
    VTText* m_footer;
    VTCard* m_card;
    QHBoxLayout* m_header;
    QWidget* m_accessory = nullptr;
};

} // namespace veltrune
