/*
 * Lays the dashboard out as a horizontal splitter: the sidebar on one side, and on the other a
 * detail column that stacks the connection banner over the page holder. sync runs once here and
 * again on every store change and every router section change. It refreshes the banner and asks
 * the holder for the page of the current section. Section changes and the dashboard's first
 * showing also give the keyboard focus to the sidebar's list.
 */
#include "VeltruneSetup/dashboard/DashboardView.h"

#include "VeltruneSetup/components/AppTheme.h"
#include "VeltruneSetup/components/FocusKeeper.h"
#include "VeltruneSetup/components/IdentityHolder.h"
#include "VeltruneSetup/components/VTAccessibility.h"
#include "VeltruneSetup/components/ViewLifecycle.h"
#include "VeltruneSetup/components/VTConnectionBanner.h"
#include "VeltruneSetup/dashboard/AppRouter.h"
#include "VeltruneSetup/dashboard/DashboardPages.h"
#include "VeltruneSetup/dashboard/DashboardSidebar.h"

#include "hosted/store/SetupStore.h"

#include <QListWidget>
#include <QPainter>
#include <QVBoxLayout>

namespace veltrune {

namespace {

// The detail column, on the window's background colour.
class DetailColumn : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), AppTheme::background().resolved());
    }
};

} // namespace

DashboardView::DashboardView(SetupStore& store, AppRouter& router, QWidget* parent)
    : QSplitter(Qt::Horizontal, parent), m_store(store), m_router(router) {
    setObjectName(QStringLiteral("dashboardView"));
    // Neither side can be dragged down to nothing, and the handle is drawn as a one-pixel line.
    setChildrenCollapsible(false);
    setHandleWidth(1);

    m_sidebar = new DashboardSidebar(store, router);
    m_detail = new DetailColumn;
    m_detail->setObjectName(QStringLiteral("dashboardDetail"));
    auto* detailLayout = new QVBoxLayout(m_detail);
    detailLayout->setContentsMargins(0, 0, 0, 0);
    detailLayout->setSpacing(0);
    m_banner = new VTConnectionBanner(store.connection());
    m_banner->setObjectName(QStringLiteral("connectionBanner"));
    m_pages = new IdentityHolder;
    m_pages->setObjectName(QStringLiteral("pageHolder"));
    detailLayout->addWidget(m_banner);
    detailLayout->addWidget(m_pages, 1);

    addWidget(m_sidebar);
    addWidget(m_detail);
    // When the window is resized, the extra width goes to the detail column and the sidebar keeps
    // its width.
    setStretchFactor(0, 0);
    setStretchFactor(1, 1);
    setSizes({DashboardSidebar::idealWidth, 10000});

    // sync is connected before focusSections, and Qt calls slots in the order they were connected,
    // so the new page is in place before the focus moves to the list.
    connect(&m_store, &SetupStore::changed, this, &DashboardView::sync);
    connect(&m_router, &AppRouter::sectionChanged, this, &DashboardView::sync);
    connect(&m_router, &AppRouter::sectionChanged, this, &DashboardView::focusSections);
    sync();
    // At construction the dashboard is not on screen yet, and focusSections does nothing while it
    // is hidden, so the first focus waits for the first showing.
    whenFirstShown(this, [this] { focusSections(); });
}

bool DashboardView::focusNextPrevChild(bool next) {
    // When FocusKeeper::keep() returns true, the Tab press counts as handled and the splitter's
    // own focus chain is skipped.
    if (FocusKeeper::keep()) return true;
    followReadingOrder(this);
    return QSplitter::focusNextPrevChild(next);
}

void DashboardView::focusSections() {
    QWidget* list = m_sidebar->list();
    if (isVisible() && !list->hasFocus()) {
        list->setFocus(Qt::OtherFocusReason);
    }
}

QWidget* DashboardView::currentPage() const { return m_pages->current(); }

void DashboardView::sync() {
    m_banner->setState(m_store.connection());
    const DashboardSection section = m_router.section();
    m_pages->hold(DashboardSections::rawValue(section), [this, section] { return makeDashboardPage(section, m_store); });
}

} // namespace veltrune
