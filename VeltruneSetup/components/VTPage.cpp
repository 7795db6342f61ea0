/*
 * Builds a scrolling page out of a column widget that holds a PageHeader and a content layout,
 * wrapped in a VTColumnCanvas set as the scroll area's widget. PageHeader places its two children
 * by hand: geometryFor works out both rectangles for a given width, place applies them (mirrored
 * right to left through visualRect), and relayout also tells the column's layout that the header's
 * height may have changed. Layout requests and direction changes trigger relayout; a resize only
 * triggers place. VTPage handles replacing the accessory: it hides the old one, deletes it later,
 * then hands the new one to the header.
 */
#include "VeltruneSetup/components/VTPage.h"

#include "VeltruneSetup/components/VTAccessibility.h"
#include "VeltruneSetup/components/VTButton.h"
#include "VeltruneSetup/components/VTColumnCanvas.h"
#include "VeltruneSetup/components/VTPaint.h"
#include "VeltruneSetup/components/VTText.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPointer>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace veltrune {

namespace {

// The header line: the titles, then at least 12 points, then the accessory at the trailing end,
// standing on the title's first baseline.
class PageHeader : public QWidget {
public:
    // The title block becomes the header's child, and height-for-width is switched on so that the
    // column layout asks heightForWidth, because wrapping titles grow taller as the width shrinks.
    PageHeader(QWidget* titles, VTText* title) : m_titles(titles), m_title(title) {
        titles->setParent(this);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    // Passing nullptr leaves no accessory, so the titles take the whole width; the QPointer also
    // turns null by itself if the accessory is deleted elsewhere.
    void setAccessory(QWidget* accessory) {
        m_accessory = accessory;
        if (accessory) {
            accessory->setParent(this);
            // A child given to a widget that is already visible stays hidden until it is shown
            // explicitly.
            accessory->show();
        }
        relayout();
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return geometryFor(width).height; }
    // The width is the titles' preferred width, plus the gap and the accessory when there is one;
    // the height is what that width needs.
    QSize sizeHint() const override {
        const QSize titles = m_titles->layout()->totalSizeHint();
        const int width = titles.width() + (hasAccessory() ? gap + m_accessory->sizeHint().width() : 0);
        return QSize(width, heightForWidth(width));
    }
    QSize minimumSizeHint() const override {
        const int width = m_titles->layout()->totalMinimumSize().width() +
                          (hasAccessory() ? gap + m_accessory->minimumSizeHint().width() : 0);
        return QSize(width, heightForWidth(width));
    }

protected:
    // A LayoutRequest reaches the header when a child's size hint changes, for example a new title
    // text or a subtitle being shown or hidden.
    bool event(QEvent* event) override {
        if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::LayoutDirectionChange) {
            relayout();
        }
        return QWidget::event(event);
    }
    void resizeEvent(QResizeEvent* event) override {
        place();
        QWidget::resizeEvent(event);
    }

private:
    static constexpr int gap = 12;

    struct Geometry {
        QRect titles;
        QRect accessory;
        int height = 0;
    };

    // A hidden accessory counts as absent, so it takes no width and no baseline alignment.
    bool hasAccessory() const { return m_accessory && !m_accessory->isHidden(); }

    // The accessory's first baseline, from its top, at its size hint: a button's or a text's own;
    // any other view stands with its middle on the middle of the title's capitals.
    qreal accessoryBaseline(QSize size) const {
        if (auto* button = qobject_cast<VTButton*>(m_accessory)) return button->firstBaseline(size.height());
        if (auto* text = qobject_cast<VTText*>(m_accessory)) return text->firstBaseline();
        // Example: a 20-point tall view under a title with a cap height of 10 gets a baseline of
        // 10 + 5 = 15.
        return size.height() / 2.0 + QFontMetricsF(m_title->font()).capHeight() / 2.0;
    }

    Geometry geometryFor(int width) const {
        Geometry g;
        const QSize accessory = hasAccessory() ? m_accessory->sizeHint() : QSize(0, 0);
        // Kept at least 1 so the titles still get a usable width when the accessory is as wide as
        // the header or wider.
        const int titlesWidth = qMax(1, width - (hasAccessory() ? gap + accessory.width() : 0));
        const int titlesHeight = m_titles->layout()->totalHeightForWidth(titlesWidth);
        int titlesTop = 0;
        int accessoryTop = 0;
        if (hasAccessory()) {
            // Example: a title baseline at 30 and an accessory baseline at 12 give an offset of
            // 18, so the accessory moves down 18 and the titles stay at the top. A negative offset
            // moves the titles down instead. Neither top is ever below 0.
            const int offset = qRound(m_title->firstBaseline() - accessoryBaseline(accessory));
            titlesTop = qMax(0, -offset);
            accessoryTop = qMax(0, offset);
        }
        g.titles = QRect(0, titlesTop, titlesWidth, titlesHeight);
        if (hasAccessory()) g.accessory = QRect(width - accessory.width(), accessoryTop, accessory.width(), accessory.height());
        // The header is as tall as the lower of the two bottoms.
        g.height = qMax(titlesTop + titlesHeight, hasAccessory() ? accessoryTop + accessory.height() : 0);
        return g;
    }

    void place() {
        const Geometry g = geometryFor(width());
        m_titles->setGeometry(visualRect(this, g.titles));
        if (hasAccessory()) m_accessory->setGeometry(visualRect(this, g.accessory));
    }

    void relayout() {
        place();
        // Makes the column layout ask for the height again after the accessory or the titles
        // changed.
        updateGeometry();
    }

    QWidget* m_titles;
    VTText* m_title;
    QPointer<QWidget> m_accessory;
};

} // namespace

VTPage::VTPage(const QString& title, const QString& subtitle, QWidget* parent)
    : QScrollArea(parent), m_title(new VTText(title, TextStyle::largeTitle)), m_subtitle(new VTText(subtitle, TextStyle::body)),
      m_column(new QWidget), m_content(new QVBoxLayout) {
    setObjectName(QStringLiteral("VTPage"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area itself is never a tab stop; focus goes to the page's content.
    setFocusPolicy(Qt::NoFocus);
    // The page shows the window's backdrop; no style sheet, so that what Qt draws (the scroll bar)
    // keeps following the application palette when the appearance changes.
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);

    m_column->setObjectName(QStringLiteral("pageColumn"));
    auto* column = new QVBoxLayout(m_column);
    column->setContentsMargins(32, 24, 32, 24);
    column->setSpacing(24);

    m_title->setObjectName(QStringLiteral("pageTitleText"));
    m_title->setStyle(TextStyle::largeTitle, FontWeight::semibold);
    makeAccessibilityElement(m_title, QAccessible::Heading);
    m_subtitle->setObjectName(QStringLiteral("pageSubtitleText"));
    m_subtitle->setColor(AppTheme::muted());

    auto* titleBlock = new QWidget;
    auto* titles = new QVBoxLayout(titleBlock);
    titles->setContentsMargins(0, 0, 0, 0);
    titles->setSpacing(4);
    titles->addWidget(m_title);
    titles->addWidget(m_subtitle);
    // Only once it has a parent: shown before, the subtitle would open as a window of its own.
    m_subtitle->setVisible(!subtitle.isEmpty());

    m_header = new PageHeader(titleBlock, m_title);
    m_header->setObjectName(QStringLiteral("pageHeader"));
    column->addWidget(m_header);

    m_content->setContentsMargins(0, 0, 0, 0);
    m_content->setSpacing(24);
    column->addLayout(m_content);
    // The stretch keeps the header and content at the top when the viewport is taller than they
    // are.
    column->addStretch(1);

    // With widgetResizable set, the canvas follows the viewport's width and limits and centres the
    // column inside it.
    auto* canvas = new VTColumnCanvas(m_column, maxColumnWidth, Qt::AlignHCenter);
    setWidget(canvas);
    // The page shows the window's backdrop through it.
    canvas->setAutoFillBackground(false);
}

// The old accessory is hidden at once, so it vanishes from the header right away, while
// deleteLater postpones freeing it until control returns to the event loop.
void VTPage::setAccessory(QWidget* accessory) {
    if (m_accessory) {
        m_accessory->hide();
        m_accessory->deleteLater();
    }
    m_accessory = accessory;
    // m_header is always the PageHeader made in the constructor, which is what makes this cast
    // hold.
    static_cast<PageHeader*>(m_header)->setAccessory(accessory);
}

void VTPage::addWidget(QWidget* widget) {
    m_content->addWidget(widget);
}

void VTPage::setTitle(const QString& title) {
    m_title->setText(title);
}

// Hidden again when the new subtitle is empty, so an empty subtitle takes no space.
void VTPage::setSubtitle(const QString& subtitle) {
    m_subtitle->setText(subtitle);
    m_subtitle->setVisible(!subtitle.isEmpty());
}

} // namespace veltrune
