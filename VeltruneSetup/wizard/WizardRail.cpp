/*
 * Left rail of the wizard. The constructor builds the header, one WizardRailRow per
 * SetupSteps::allCases entry, the safe-to-close note and the version line, and wires every row's
 * click to store.visit(step). sync runs once at construction and again on each changed signal. It
 * asks railRows for every row's state from the store's step, completed steps, sign-in and
 * enrollment, and asks railShowsSafeToCloseNote whether to show the note. Rows live in an
 * eight-slot array indexed by SetupSteps::rawValue, and sync writes to the same slot that
 * construction filled.
 */
#include "VeltruneSetup/wizard/WizardRail.h"

#include "VeltruneSetup/components/AppTheme.h"
#include "VeltruneSetup/components/AppVersionFooter.h"
#include "VeltruneSetup/components/BrandMark.h"
#include "VeltruneSetup/components/VTAccessibility.h"
#include "VeltruneSetup/components/VTSymbolView.h"
#include "VeltruneSetup/components/VTText.h"
#include "VeltruneSetup/wizard/WizardRailPresenter.h"
#include "VeltruneSetup/wizard/WizardRailRow.h"

#include "hosted/store/SetupStore.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace veltrune {

WizardRail::WizardRail(SetupStore& store, QWidget* parent) : QWidget(parent), m_store(store) {
    setObjectName(QStringLiteral("wizardRail"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(0);

    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("railHeader"));
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    headerLayout->setSpacing(12);
    headerLayout->addWidget(new BrandMark);
    auto* names = new QVBoxLayout;
    names->setContentsMargins(0, 0, 0, 0);
    names->setSpacing(2);
    names->addWidget(new VTText(QStringLiteral("Veltrune"), TextStyle::headline));
    auto* purpose = new VTText(QStringLiteral("Set up this Mac"), TextStyle::subheadline);
    purpose->setColor(AppTheme::muted());
    names->addWidget(purpose);
    headerLayout->addLayout(names, 1);
    // The header is one accessibility element whose spoken name covers both the brand line and the
    // purpose line.
    header->setAccessibleName(QStringLiteral("Veltrune, Set up this Mac"));
    makeAccessibilityElement(header, QAccessible::StaticText);
    layout->addWidget(header);
    layout->addSpacing(24);

    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("stepList"));
    list->setAccessibleName(QStringLiteral("Setup steps"));
    auto* listLayout = new QVBoxLayout(list);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(4);
    for (SetupStep step : SetupSteps::allCases) {
        auto* row = new WizardRailRow(step);
        // Named from the step's raw value, for example railRow3 for the step whose raw value is 3.
        row->setObjectName(QStringLiteral("railRow%1").arg(SetupSteps::rawValue(step)));
        connect(row, &QAbstractButton::clicked, this, [this, step] { m_store.visit(step); });
        // Each step's raw value must fall in 0 through 7 to address a slot of the eight-element
        // array.
        m_rows[std::size_t(SetupSteps::rawValue(step))] = row;
        listLayout->addWidget(row);
    }
    layout->addWidget(list);

    layout->addSpacing(16);
    // The stretch pushes the note and the version line to the bottom of the rail.
    layout->addStretch(1);

    m_note = new QWidget;
    m_note->setObjectName(QStringLiteral("safeToCloseNote"));
    auto* noteLayout = new QHBoxLayout(m_note);
    noteLayout->setContentsMargins(0, 0, 0, 12);
    noteLayout->setSpacing(6);
    const QString noteText = QStringLiteral("You can close this window. Veltrune keeps running.");
    auto* noteSymbol = new VTSymbolView(QStringLiteral("checkmark.circle"), 13, AppTheme::muted());
    noteLayout->addWidget(noteSymbol, 0, Qt::AlignTop);
    auto* note = new VTText(noteText, TextStyle::footnote);
    note->setColor(AppTheme::muted());
    noteLayout->addWidget(note, 1);
    // Hidden until sync decides whether the store allows the note.
    m_note->setVisible(false);
    layout->addWidget(m_note);

    m_version = new VTText(AppVersionFooter::label(), TextStyle::caption2);
    m_version->setObjectName(QStringLiteral("versionText"));
    m_version->setColor(AppTheme::dim());
    // Screen readers hear the label prefixed with "Version ".
    m_version->setAccessibleName(QStringLiteral("Version ") + AppVersionFooter::label());
    layout->addWidget(m_version);

    connect(&m_store, &SetupStore::changed, this, &WizardRail::sync);
    sync();
}

void WizardRail::sync() {
    const std::vector<RailRow> rows =
        railRows(m_store.step(), m_store.completed(), m_store.signedIn(), m_store.enrolled());
    for (const RailRow& row : rows) {
        // Each RailRow updates the row built for its step, found by the same raw-value index used
        // at construction.
        m_rows[std::size_t(SetupSteps::rawValue(row.step))]->setRow(row);
    }
    const bool note = railShowsSafeToCloseNote(m_store.safeToClose(), m_store.step());
    // Compares with isHidden first, so an unchanged state causes no show or hide.
    if (note != !m_note->isHidden()) {
        m_note->setVisible(note);
    }
}

void WizardRail::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), AppTheme::backgroundSecondary().resolved(0.6));
}

} // namespace veltrune
