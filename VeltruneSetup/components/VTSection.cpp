/*
 * Builds a section as one vertical column: a header line with the title and an optional accessory,
 * both bottom-aligned; then a padding-free card holding the content; then the footer; then a final
 * stretch. Added content goes straight into the card. The header layout is kept as a member so the
 * accessory can be swapped later.
 */
#include "VeltruneSetup/components/VTSection.h"

#include "VeltruneSetup/components/VTAccessibility.h"
#include "VeltruneSetup/components/VTCard.h"
#include "VeltruneSetup/components/VTText.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace veltrune {

VTSection::VTSection(const QString& title, const QString& footer, QWidget* parent)
    : QWidget(parent), m_title(new VTText(title, TextStyle::caption)), m_footer(new VTText(footer, TextStyle::footnote)),
      m_card(new VTCard(0)), m_header(new QHBoxLayout) {
    setObjectName(QStringLiteral("VTSection"));
    // A Maximum vertical policy stops the section growing past its hint; the closing stretch takes
    // any spare height.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    m_title->setObjectName(QStringLiteral("sectionTitleText"));
    m_title->setStyle(TextStyle::caption, FontWeight::semibold);
    m_title->setTracking(0.8);
    m_title->setUppercase(true);
    m_title->setWrap(false);
    m_title->setColor(AppTheme::muted());
    // The Heading role lets screen readers jump from section to section.
    makeAccessibilityElement(m_title, QAccessible::Heading);

    // The 4-point side margins here match the footer row's margins.
    m_header->setContentsMargins(4, 0, 4, 0);
    m_header->setSpacing(8);
    m_header->addWidget(m_title, 0, Qt::AlignBottom);
    m_header->addStretch(1);
    column->addLayout(m_header);

    column->addWidget(m_card);

    m_footer->setObjectName(QStringLiteral("sectionFooterText"));
    m_footer->setColor(AppTheme::muted());
    m_footer->setContentsMargins(0, 0, 0, 0);
    auto* footerRow = new QHBoxLayout;
    footerRow->setContentsMargins(4, 0, 4, 0);
    footerRow->addWidget(m_footer);
    column->addLayout(footerRow);
    column->addStretch(1);
    // A hidden footer is skipped by the box layout, spacing included.
    m_footer->setVisible(!footer.isEmpty());
}

void VTSection::setAccessory(QWidget* accessory) {
    if (m_accessory) {
        m_header->removeWidget(m_accessory);
        // The old accessory is deleted on a later event-loop pass rather than at once, so a call
        // from inside its own handler returns before it goes.
        m_accessory->deleteLater();
    }
    m_accessory = accessory;
    if (accessory) {
        // Added after the stretch, so it sits at the end of the header line.
        m_header->addWidget(accessory, 0, Qt::AlignBottom);
    }
}

void VTSection::addWidget(QWidget* widget) {
    m_card->addWidget(widget);
}

QVBoxLayout* VTSection::contentLayout() const {
    return m_card->contentLayout();
}

void VTSection::setTitle(const QString& title) {
    m_title->setText(title);
}

void VTSection::setFooter(const QString& footer) {
    m_footer->setText(footer);
    m_footer->setVisible(!footer.isEmpty());
}

} // namespace veltrune
