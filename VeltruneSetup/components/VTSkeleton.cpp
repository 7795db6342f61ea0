/*
 * Runs a timed loading placeholder. The appear and disappear callbacks given to ViewLifecycle
 * start and end the waits. appear schedules showRows after 0.3 seconds and showSlow 9.7 seconds
 * after that, with m_ticket holding whichever wait is pending. showRows turns on the painted rows
 * and a back-and-forth opacity animation. showSlow stops the animation and shows a child notice
 * widget instead. The fixed height follows sizeHint at each stage and starts at 0, so the skeleton
 * takes no space before its rows show.
 */
#include "VeltruneSetup/components/VTSkeleton.h"

#include "VeltruneSetup/components/AppTheme.h"
#include "VeltruneSetup/components/FocusKeeper.h"
#include "VeltruneSetup/components/UiEnv.h"
#include "VeltruneSetup/components/VTAccessibility.h"
#include "VeltruneSetup/components/VTButton.h"
#include "VeltruneSetup/components/VTPaint.h"
#include "VeltruneSetup/components/VTSpinner.h"
#include "VeltruneSetup/components/VTText.h"
#include "VeltruneSetup/components/ViewLifecycle.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QPainter>
#include <QVariantAnimation>

namespace veltrune {

namespace {
constexpr int padding = 16;
constexpr int rowHeight = 28;
constexpr int rowSpacing = 12;
} // namespace

VTSkeleton::VTSkeleton(int rows, std::function<void()> retry, QWidget* parent)
    : QWidget(parent), m_rows(qMax(0, rows)), m_retry(std::move(retry)), m_slowNotice(new QWidget(this)),
      m_pulse(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("VTSkeleton"));
    makeAccessibilityElement(this, QAccessible::StaticText);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    auto* notice = new QHBoxLayout(m_slowNotice);
    notice->setContentsMargins(padding, padding, padding, padding);
    notice->setSpacing(12);
    notice->addWidget(new VTSpinner(VTSpinner::Size::small));
    auto* text = new VTText(QStringLiteral("Still loading\u2026"), TextStyle::body);
    text->setObjectName(QStringLiteral("slowText"));
    text->setColor(AppTheme::muted());
    text->setWrap(false);
    notice->addWidget(text);
    if (m_retry) {
        m_retryButton = new VTButton(QStringLiteral("Try again"), VTButton::Style::link);
        m_retryButton->setObjectName(QStringLiteral("retryButton"));
        // m_retry is reached only through this button, which exists only when a retry function was
        // given.
        connect(m_retryButton, &QAbstractButton::clicked, this, [this] { m_retry(); });
        // What loads replaces the skeleton: the focus goes to the first control around it.
        FocusKeeper::lead(m_retryButton, this, [this]() -> QWidget* {
            return m_retryButton->isVisible() ? m_retryButton : FocusKeeper::firstControlAround(this);
        });
        notice->addWidget(m_retryButton);
    }
    notice->addStretch(1);
    m_slowNotice->hide();

    // Full to 0.55 opacity and back, 0.9 s each way.
    m_pulse->setStartValue(1.0);
    m_pulse->setEndValue(0.55);
    m_pulse->setDuration(900);
    m_pulse->setEasingCurve(QEasingCurve::InOutSine);
    // Each finish flips the direction and restarts, so the opacity loops 1 → 0.55 → 1 until the
    // animation is stopped.
    connect(m_pulse, &QVariantAnimation::finished, this, [this] {
        m_pulse->setDirection(m_pulse->direction() == QAbstractAnimation::Forward ? QAbstractAnimation::Backward
                                                                                  : QAbstractAnimation::Forward);
        m_pulse->start();
    });
    connect(m_pulse, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        // The value is cached for paintEvent, and each step repaints.
        m_pulseOpacity = value.toDouble();
        update();
    });

    new ViewLifecycle(this, [this] { appear(); }, [this] { disappear(); });
    // Zero height until showRows, so nothing takes room during the first 0.3 seconds.
    setFixedHeight(0);
}

int VTSkeleton::firstBarWidth(int index) {
    return index % 2 == 0 ? 180 : 140;
}

void VTSkeleton::appear() {
    UiScheduler& scheduler = UiEnv::current().scheduler();
    // The first callback replaces m_ticket with the second wait's ticket, so m_ticket always names
    // the pending wait. It returns to 0 once both waits have run.
    m_ticket = scheduler.after(0.3, this, [this] {
        showRows();
        m_ticket = UiEnv::current().scheduler().after(9.7, this, [this] {
            m_ticket = 0;
            showSlow();
        });
    });
}

void VTSkeleton::disappear() {
    m_pulse->stop();
    // A ticket of 0 means no wait is pending. Otherwise both steps run now, which leaves the
    // skeleton in its slow state.
    if (m_ticket == 0) return;
    // The waits end at once and the steps after them still run, on a view no longer shown.
    UiEnv::current().scheduler().cancel(m_ticket);
    m_ticket = 0;
    showRows();
    showSlow();
}

void VTSkeleton::showRows() {
    // showRows runs only once, even though disappear may call it after the wait has been
    // cancelled.
    if (m_visible) return;
    m_visible = true;
    setAccessibleName(QStringLiteral("Loading"));
    // Once slow, the height stays at the notice's height.
    if (!m_slow) {
        setFixedHeight(sizeHint().height());
    }
    // Shimmer needs reduce motion off and the widget shown. The pulse also needs animations
    // enabled, so m_shimmer can be true with no pulse running.
    if (!UiEnv::current().reduceMotion() && isVisible()) {
        m_shimmer = true;
        if (UiEnv::current().animationsEnabled()) {
            m_pulse->setDirection(QAbstractAnimation::Forward);
            m_pulse->start();
        }
    }
    update();
}

void VTSkeleton::showSlow() {
    m_slow = true;
    m_pulse->stop();
    m_slowNotice->show();
    // The notice is placed at the top, at full width and at its own hinted height.
    m_slowNotice->setGeometry(0, 0, width(), m_slowNotice->sizeHint().height());
    // No longer one "Loading" element: the notice's text and its "Try again" button are reached
    // on their own.
    setAccessibleName(QString());
    clearAccessibilityMode(this);
    // sizeHint now returns the notice's hint.
    setFixedHeight(sizeHint().height());
    update();
}

qreal VTSkeleton::rowsOpacity() const {
    // A stopped pulse draws the rows at full opacity.
    return m_pulse->state() == QAbstractAnimation::Running ? m_pulseOpacity : 1.0;
}

QSize VTSkeleton::sizeHint() const {
    if (m_slow) {
        return m_slowNotice->sizeHint();
    }
    if (!m_visible) {
        return QSize(0, 0);
    }
    const int height = 2 * padding + m_rows * rowHeight + qMax(0, m_rows - 1) * rowSpacing;
    // The width is 32 + 28 + 12 + 240 = 312. For 3 rows the height is 32 + 84 + 24 = 140; for 0
    // rows it is 32.
    return QSize(2 * padding + rowHeight + 12 + 240, m_rows == 0 ? 2 * padding : height);
}

void VTSkeleton::paintEvent(QPaintEvent*) {
    if (m_slow || !m_visible) {
        // Keeps the notice's width in step with the widget's width.
        if (m_slow) m_slowNotice->resize(width(), m_slowNotice->height());
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(rowsOpacity());
    const QColor fill = AppTheme::toolRowBackground().resolved();
    for (int i = 0; i < m_rows; ++i) {
        // Row i starts at 16 + i × 40.
        const qreal top = padding + i * (rowHeight + rowSpacing);
        painter.fillPath(continuousRoundedRect(QRectF(padding, top, rowHeight, rowHeight), 7), fill);
        const qreal x = padding + rowHeight + 12;
        // Two bars, 12 and 10 high, 6 apart, centred on the tile.
        const qreal barsTop = top + (rowHeight - (12 + 6 + 10)) / 2.0;
        painter.fillPath(continuousRoundedRect(QRectF(x, barsTop, firstBarWidth(i), 12), 4), fill);
        painter.fillPath(continuousRoundedRect(QRectF(x, barsTop + 18, 240, 10), 4), fill);
    }
}

} // namespace veltrune
