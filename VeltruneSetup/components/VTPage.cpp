#include "VeltruneSetup/components/VTPage.h"

#include "VeltruneSetup/components/VTAccessibility.h"
#include "VeltruneSetup/components/VTText.h"

#include <QHBoxLayout>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace veltrune {

namespace {

// Holds the column, centred and at most VTPage::maxColumnWidth wide.
class PageCanvas : public QWidget {
public:
    explicit PageCanvas(QWidget* column) : m_column(column) {
        column->setParent(this);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        const int columnWidth = qMin(width, VTPage::maxColumnWidth);
        return m_column->layout()->totalHeightForWidth(columnWidth);
    }
    QSize sizeHint() const override {
        const QSize hint = m_column->layout()->totalSizeHint();
        return QSize(qMin(hint.width(), VTPage::maxColumnWidth), heightForWidth(qMin(hint.width(), VTPage::maxColumnWidth)));
    }
    QSize minimumSizeHint() const override {
        return QSize(m_column->layout()->totalMinimumSize().width(), 0);
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        const int columnWidth = qMin(event->size().width(), VTPage::maxColumnWidth);
        const int x = (event->size().width() - columnWidth) / 2;
        m_column->setGeometry(x, 0, columnWidth, qMax(event->size().height(), heightForWidth(event->size().width())));
        QWidget::resizeEvent(event);
    }

private:
    QWidget* m_column;
};

} // namespace

VTPage::VTPage(const QString& title, const QString& subtitle, QWidget* parent)
    : QScrollArea(parent), m_title(new VTText(title, TextStyle::largeTitle)), m_subtitle(new VTText(subtitle, TextStyle::body)),
      m_column(new QWidget), m_content(new QVBoxLayout), m_header(new QHBoxLayout) {
    setObjectName(QStringLiteral("VTPage"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));

    m_column->setObjectName(QStringLiteral("pageColumn"));
    auto* column = new QVBoxLayout(m_column);
    column->setContentsMargins(32, 24, 32, 24);
    column->setSpacing(24);

    m_title->setObjectName(QStringLiteral("pageTitleText"));
    m_title->setStyle(TextStyle::largeTitle, FontWeight::semibold);
    makeAccessibilityElement(m_title, QAccessible::Heading);
    m_subtitle->setObjectName(QStringLiteral("pageSubtitleText"));
    m_subtitle->setColor(AppTheme::muted());
    m_subtitle->setVisible(!subtitle.isEmpty());

    auto* titles = new QVBoxLayout;
    titles->setContentsMargins(0, 0, 0, 0);
    titles->setSpacing(4);
    titles->addWidget(m_title);
    titles->addWidget(m_subtitle);

    m_header->setContentsMargins(0, 0, 0, 0);
    m_header->setSpacing(12);
    m_header->addLayout(titles, 1);
    column->addLayout(m_header);

    m_content->setContentsMargins(0, 0, 0, 0);
    m_content->setSpacing(24);
    column->addLayout(m_content);
    column->addStretch(1);

    auto* canvas = new PageCanvas(m_column);
    setWidget(canvas);
    // The page shows the window's backdrop through it.
    canvas->setAutoFillBackground(false);
}

void VTPage::setAccessory(QWidget* accessory) {
    if (m_accessory) {
        m_header->removeWidget(m_accessory);
        m_accessory->deleteLater();
    }
    m_accessory = accessory;
    if (accessory) {
        m_header->addWidget(accessory, 0, Qt::AlignBottom | Qt::AlignRight);
    }
}

void VTPage::addWidget(QWidget* widget) {
    m_content->addWidget(widget);
}

void VTPage::setTitle(const QString& title) {
    m_title->setText(title);
}

void VTPage::setSubtitle(const QString& subtitle) {
    m_subtitle->setText(subtitle);
    m_subtitle->setVisible(!subtitle.isEmpty());
}

} // namespace veltrune
