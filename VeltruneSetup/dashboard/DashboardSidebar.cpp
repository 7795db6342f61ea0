/*
 * Builds the sidebar's list, with one row per section in allCases order, and keeps it in step with
 * the store and the router. A click on a row writes the router. The router's sectionChanged and
 * the store's changed signal both run sync(), which refreshes badges and accessible names and puts
 * the selection back on the router's section. That selection move happens with the list's signals
 * blocked, so it never feeds back into the router.
 */
#include "VeltruneSetup/dashboard/DashboardSidebar.h"

#include "VeltruneSetup/components/AppTheme.h"
#include "VeltruneSetup/components/AppVersionFooter.h"
#include "VeltruneSetup/components/VTFocusRing.h"
#include "VeltruneSetup/components/UiEnv.h"
#include "VeltruneSetup/components/VTStatusDot.h"
#include "VeltruneSetup/components/VTSymbolView.h"
#include "VeltruneSetup/components/VTText.h"
#include "VeltruneSetup/dashboard/AppRouter.h"
#include "VeltruneSetup/dashboard/DashboardPresenter.h"

#include "hosted/store/SetupStore.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPainter>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace veltrune {

namespace {

// Every row is this tall, through its item's size hint.
constexpr int rowHeight = 32;

} // namespace

DashboardSidebar::DashboardSidebar(SetupStore& store, AppRouter& router, QWidget* parent)
    : QWidget(parent), m_store(store), m_router(router) {
    setObjectName(QStringLiteral("dashboardSidebar"));
    setMinimumWidth(minimumWidth);
    setMaximumWidth(maximumWidth);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 12, 0, 0);
    layout->setSpacing(0);

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("sectionList"));
    m_list->setAccessibleName(QStringLiteral("Sections"));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setFocusPolicy(Qt::StrongFocus);
    // The focus ring hugs the current row's rounded highlight (see the item margins below).
    VTFocusRing::setShape(m_list, 6, QMargins(8, 1, 8, 1));
    // The viewport is transparent so that the background painted by paintEvent shows through the
    // list.
    m_list->viewport()->setAutoFillBackground(false);
    applyListStyle();

    for (std::size_t index = 0; index < DashboardSections::allCases.size(); ++index) {
        const DashboardSection section = DashboardSections::allCases[index];
        auto* item = new QListWidgetItem(m_list);
        // The raw value stored under UserRole is how selectionChanged maps a chosen item back to
        // its section.
        item->setData(Qt::UserRole, DashboardSections::rawValue(section));
        item->setSizeHint(QSize(0, rowHeight));

        // m_rows, the list's items and allCases share one index, because the items are added in
        // allCases order; sync() relies on all three lining up.
        Row& row = m_rows[index];
        row.widget = new QWidget;
        row.widget->setObjectName(DashboardSections::rawValue(section) + QStringLiteral("SidebarRow"));
        // Mouse events pass through the row widget to the list item beneath it, so a click selects
        // the item.
        row.widget->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* rowLayout = new QHBoxLayout(row.widget);
        rowLayout->setContentsMargins(10, 0, 10, 0);
        rowLayout->setSpacing(8);
        rowLayout->addWidget(new VTSymbolView(DashboardSections::symbol(section), 16, AppTheme::accent()));
        auto* title = new VTText(DashboardSections::title(section), TextStyle::body);
        title->setWrap(false);
        rowLayout->addWidget(title, 1, Qt::AlignVCenter);
        // Only the This Mac row gets a dot and only the Providers row a count; the other rows
        // leave both null, which sync() checks before using them.
        if (section == DashboardSection::thisMac) {
            row.dot = new VTStatusDot(VTRole::neutral, false, QString());
            row.dot->setObjectName(QStringLiteral("thisMacStatusDot"));
            rowLayout->addWidget(row.dot, 0, Qt::AlignVCenter);
        } else if (section == DashboardSection::providers) {
            row.count = new VTText(QString(), TextStyle::caption);
            row.count->setFontSpec(FontSpec{TextStyle::caption, FontWeight::semibold, true});
            row.count->setColor(AppTheme::statusWarning());
            row.count->setWrap(false);
            row.count->setObjectName(QStringLiteral("providersBadgeText"));
            rowLayout->addWidget(row.count, 0, Qt::AlignVCenter);
        }
        m_list->setItemWidget(item, row.widget);
    }

    m_version = new VTText(AppVersionFooter::label(), TextStyle::caption2);
    m_version->setObjectName(QStringLiteral("versionText"));
    m_version->setColor(AppTheme::dim());
    m_version->setWrap(false);
    m_version->setAccessibleName(QStringLiteral("Version ") + AppVersionFooter::label());
    auto* footer = new QWidget(this);
    auto* footerLayout = new QVBoxLayout(footer);
    footerLayout->setContentsMargins(16, 8, 16, 12);
    footerLayout->addWidget(m_version);

    layout->addWidget(m_list, 1);
    layout->addWidget(footer);

    connect(m_list, &QListWidget::itemSelectionChanged, this, &DashboardSidebar::selectionChanged);
    connect(&m_store, &SetupStore::changed, this, &DashboardSidebar::sync);
    connect(&m_router, &AppRouter::sectionChanged, this, &DashboardSidebar::sync);
    connect(&UiEnv::current(), &UiEnv::colorSchemeChanged, this, &DashboardSidebar::applyListStyle);
    // Runs once now so that the badges and the selection are right before the first signal
    // arrives.
    sync();
}

// position() is 1-based and list rows are 0-based: Account, at position 5, is row 4.
int DashboardSidebar::indexOf(DashboardSection section) { return DashboardSections::position(section) - 1; }

void DashboardSidebar::sync() {
    const VTStatusValue status = m_store.thisMacStatus();
    const QString macName = m_store.macName();
    const int signedOut = providersSignedOutCount(m_store.providers());
    for (std::size_t index = 0; index < DashboardSections::allCases.size(); ++index) {
        const DashboardSection section = DashboardSections::allCases[index];
        const Row& row = m_rows[index];
        const SidebarBadge badge = sidebarBadge(section, status, macName, signedOut);
        const QString label = sidebarAccessibilityLabel(section, status, signedOut);
        QListWidgetItem* item = m_list->item(static_cast<int>(index));
        // Each property is written only when it differs, because sync() runs on every store
        // change.
        if (item->data(Qt::AccessibleTextRole).toString() != label) {
            item->setData(Qt::AccessibleTextRole, label);
        }
        if (row.widget->accessibleName() != label) {
            row.widget->setAccessibleName(label);
        }
        if (row.dot) {
            // A dot that is live is also reset, since the badge asks for a dot that never pulses.
            if (row.dot->role() != badge.role || row.dot->isLive() || row.dot->accessibleName() != badge.spokenLabel) {
                row.dot->setStatus(badge.role, false, badge.spokenLabel);
            }
        }
        if (row.count) {
            // setText is called on every sync; only the accessible name is compared first.
            row.count->setText(badge.text);
            if (row.count->accessibleName() != badge.spokenLabel) {
                row.count->setAccessibleName(badge.spokenLabel);
            }
            // Hidden unless the badge kind is count, which is the case only when at least one
            // provider is signed out.
            row.count->setVisible(badge.kind == SidebarBadge::Kind::count);
        }
    }
    const int wanted = indexOf(m_router.section());
    // Selects again when the current row is the wrong one or when it has lost its selection.
    if (m_list->currentRow() != wanted || !m_list->item(wanted)->isSelected()) {
        // Without the blocker, itemSelectionChanged would call selectionChanged, which would write
        // the router again.
        const QSignalBlocker blocker(m_list);
        m_list->setCurrentRow(wanted, QItemSelectionModel::ClearAndSelect);
        m_list->viewport()->update();
    }
}

void DashboardSidebar::selectionChanged() {
    const QList<QListWidgetItem*> selected = m_list->selectedItems();
    if (selected.isEmpty()) {
        // An empty selection is never kept: the router's section stays highlighted.
        sync();
        return;
    }
    // An item whose stored value matches no section changes nothing.
    if (auto section = DashboardSections::fromRawValue(selected.first()->data(Qt::UserRole).toString())) {
        m_router.setSection(*section);
    }
}

void DashboardSidebar::applyListStyle() {
    // The selection tint is the accent resolved with 0.28 in dark mode and 0.16 in light mode. The
    // style sheet stores these as fixed colour strings, so it is rebuilt on every colour-scheme
    // change.
    const QColor selection = AppTheme::accent().resolved(UiEnv::current().isDark() ? 0.28 : 0.16);
    m_list->setStyleSheet(QStringLiteral("QListWidget { background: transparent; border: none; outline: none; }"
                                         "QListWidget::item { border: none; border-radius: 6px; margin: 1px 8px; }"
                                         "QListWidget::item:selected { background: %1; }"
                                         "QListWidget::item:hover:!selected { background: %2; }")
                              .arg(selection.name(QColor::HexArgb),
                                   AppTheme::toolRowBackground().resolved().name(QColor::HexArgb)));
}

void DashboardSidebar::paintEvent(QPaintEvent* event) {
    // Fills the sidebar with the secondary background, then draws a one-pixel separator in the
    // rightmost column (x = width − 1).
    QWidget::paintEvent(event);
    QPainter painter(this);
    painter.fillRect(rect(), AppTheme::backgroundSecondary().resolved());
    painter.fillRect(QRect(width() - 1, 0, 1, height()), AppTheme::separator().resolved());
}

} // namespace veltrune
