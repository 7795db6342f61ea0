/*
 * Floats one toast capsule over a content widget and keeps it in step with a bound optional toast
 * that is read and written through two callbacks. sync() compares the bound toast's id with the
 * shown capsule's id. On a change it cancels the pending clearing task and animates the old
 * capsule out; when a toast is bound, it builds, places and animates in a new capsule and
 * schedules that toast's clearing. The clearing task and leaveScreen() both go through expire(),
 * which writes an empty toast only while the bound id still matches, then syncs again. An event
 * filter on the content keeps the host's geometry, stacking order and on-screen state current.
 */
#include "VeltruneSetup/components/VTToastHost.h"

#include "VeltruneSetup/components/AppTheme.h"
#include "VeltruneSetup/components/UiEnv.h"
#include "VeltruneSetup/components/VTAccessibility.h"
#include "VeltruneSetup/components/VTAnnounce.h"
#include "VeltruneSetup/components/VTPaint.h"
#include "VeltruneSetup/components/VTRoleColors.h"
#include "VeltruneSetup/components/VTSymbolView.h"
#include "VeltruneSetup/components/VTText.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>

namespace veltrune {

namespace {
// Points between the capsule's visible edge and the host's edges. fitTo() gets the host size less
// this gap on both sides, and placeCapsule() keeps the same gap below the capsule.
constexpr int edgeGap = 24;
// Horizontal padding inside the visible capsule. It is counted in the layout margins and again in
// fitTo()'s chrome, so the two must stay equal.
constexpr int padX = 16;
constexpr int padY = 12;
} // namespace

VTToastCapsule::VTToastCapsule(const VTToastMessage& toast, QWidget* parent)
    : QWidget(parent), m_toast(toast),
      m_symbol(new VTSymbolView(toast.symbol, symbolPixelSize(vtFont(TextStyle::callout, FontWeight::medium)),
                                roleColor(toast.role), FontWeight::medium)),
      m_text(new VTText(toast.text, TextStyle::callout)) {
    setObjectName(QStringLiteral("VTToastCapsule"));
    makeAccessibilityElement(this, QAccessible::StaticText);
    setAccessibleName(toast.text);
    auto* row = new QHBoxLayout(this);
    // Each margin is the shadow room plus the padding: 24 + 16 = 40 at the sides and 24 + 12 = 36
    // at the top and bottom. This keeps the symbol and text inside capsuleRect().
    row->setContentsMargins(shadowMargin + padX, shadowMargin + padY, shadowMargin + padX, shadowMargin + padY);
    // fitTo() counts this 8-point spacing as part of the chrome.
    row->setSpacing(8);
    row->addWidget(m_symbol, 0, Qt::AlignVCenter);
    m_text->setObjectName(QStringLiteral("toastText"));
    // Medium weight is the same font that fitTo() uses to measure the line height.
    m_text->setStyle(TextStyle::callout, FontWeight::medium);
    row->addWidget(m_text, 1, Qt::AlignVCenter);
}

QRectF VTToastCapsule::capsuleRect() const {
    return QRectF(rect()).adjusted(shadowMargin, shadowMargin, -shadowMargin, -shadowMargin);
}

void VTToastCapsule::fitTo(int maxWidth, int maxHeight) {
    // Width other than the text: both paddings, the symbol and the 8-point spacing. The shadow
    // margins are added separately when resizing.
    const int chrome = 2 * padX + m_symbol->width() + 8;
    // A text too long for the window wraps until the capsule reaches the window's top margin,
    // and its last line ends with "…".
    const qreal lineHeight = QFontMetricsF(vtFont(TextStyle::callout, FontWeight::medium)).height();
    // Counts the lines that fit in maxHeight less the padding, at least 1. With maxHeight 400,
    // padY 12 and a line height of 18: (400 - 24) / 18 = 20.9, which truncates to 20. It is set
    // before measuring, so the height below is taken with the cap in place.
    m_text->setMaxLines(qMax(1, int((maxHeight - 2 * padY) / lineHeight)));
    // The text takes its natural width, capped by what maxWidth leaves after the chrome. It is
    // kept at 1 or more, so heightForWidth never gets a zero or negative width.
    const int textWidth = qMax(1, qMin(m_text->sizeHint().width(), maxWidth - chrome));
    const int textHeight = m_text->heightForWidth(textWidth);
    const int height = qMax(textHeight, m_symbol->height()) + 2 * padY;
    // Adds the shadow room on every side to the capsule's own size.
    resize(chrome + textWidth + 2 * shadowMargin, height + 2 * shadowMargin);
}

QColor VTToastCapsule::shadowColor() const {
    // In dark appearance the shadow is black at 45% opacity (alpha 115); in light appearance it is
    // a fixed colour at 10%.
    if (UiEnv::current().isDark()) {
        return QColor(0, 0, 0, qRound(0.45 * 255));
    }
    QColor color = colorFromHex(QStringLiteral("1A2B45"));
    color.setAlphaF(0.1f);
    return color;
}

void VTToastCapsule::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF shape = capsuleRect();
    const QPainterPath path = capsulePath(shape);
    // The shadow is painted before the surface, so the surface and border cover it inside the
    // path.
    drawSoftShadow(painter, path, shadowColor(), 16, QPointF(0, 6));
    // A translucent surface stands in for the platform's material.
    painter.fillPath(path, AppTheme::surface().resolved(0.94));
    strokeInside(painter, shape, 0, AppTheme::separator().resolved(), 1, true);
}

VTToastHost::VTToastHost(QWidget* content, Read read, Write write)
    : QWidget(content), m_content(content), m_read(std::move(read)), m_write(std::move(write)) {
    setObjectName(QStringLiteral("VTToastHost"));
    // Clicks pass through the host to the content below.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(content->rect());
    // The filter follows the content's resizes, new children, shows and hides.
    content->installEventFilter(this);
    raise();
    // Starts from the content's current visibility, so a hide that comes before any show still
    // counts as leaving the screen.
    m_onScreen = content->isVisible();
    // A toast already bound at construction is presented at once.
    sync();
}

VTToastHost::~VTToastHost() {
    // The scheduled callback uses this host, so a pending one is cancelled here.
    if (m_ticket != 0) {
        UiEnv::current().scheduler().cancel(m_ticket);
    }
}

std::optional<QUuid> VTToastHost::shownId() const {
    // m_capsule is a QPointer, so a deleted capsule reads as no toast shown.
    if (!m_capsule) return std::nullopt;
    return m_capsule->toast().id;
}

VTToastHost::Animation VTToastHost::changeAnimation(bool reduceMotion) {
    if (reduceMotion) return Animation{120, QEasingCurve::Linear, false};
    return Animation{280, QEasingCurve::OutCubic, true};
}

void VTToastHost::sync() {
    const std::optional<VTToastMessage> current = m_read();
    const std::optional<QUuid> shown = shownId();
    // The same id changes nothing, not even the timer: syncing again on an unrelated change does
    // not restart the toast's 3 seconds.
    if (current && shown == current->id) {
        return;
    }
    // A different toast, or none: the clearing task of the one shown wakes and finds nothing to do.
    if (m_ticket != 0) {
        // Cancelling here keeps the old toast's timer from firing while a newer toast is shown.
        UiEnv::current().scheduler().cancel(m_ticket);
        m_ticket = 0;
        m_taskId.reset();
    }
    // Runs even when nothing is bound, so a toast that the store cleared also leaves.
    dismissCapsule();
    if (current) {
        present(*current);
    }
}

void VTToastHost::present(const VTToastMessage& toast) {
    auto* capsule = new VTToastCapsule(toast, this);
    m_capsule = capsule;
    // Placed before show() because the move animation reads the placed position as its end.
    placeCapsule(capsule);
    capsule->show();
    raise();

    UiEnv& env = UiEnv::current();
    const Animation animation = changeAnimation(env.reduceMotion());
    // Converts milliseconds to seconds for the environment, for example 280 to 0.28. A result of 0
    // skips the animation and the capsule simply appears.
    const int duration = env.animationMs(animation.durationMs / 1000.0);
    if (duration > 0) {
        auto* opacity = new QGraphicsOpacityEffect(capsule);
        capsule->setGraphicsEffect(opacity);
        // The group is parented to the capsule, so it goes with the capsule if the capsule is
        // deleted mid-animation.
        auto* group = new QParallelAnimationGroup(capsule);
        auto* fade = new QPropertyAnimation(opacity, "opacity");
        fade->setStartValue(0.0);
        fade->setEndValue(1.0);
        fade->setDuration(duration);
        fade->setEasingCurve(animation.curve);
        group->addAnimation(fade);
        if (animation.moves) {
            auto* move = new QPropertyAnimation(capsule, "pos");
            // Starts at the host's bottom edge and rises to the placed position.
            move->setStartValue(QPoint(capsule->x(), height()));
            move->setEndValue(capsule->pos());
            move->setDuration(duration);
            move->setEasingCurve(animation.curve);
            group->addAnimation(move);
        }
        // Once faded in, the effect is removed (Qt deletes it), so the capsule paints without it.
        connect(group, &QAbstractAnimation::finished, capsule, [capsule] { capsule->setGraphicsEffect(nullptr); });
        group->start(QAbstractAnimation::DeleteWhenStopped);
    }

    // The clearing task: announce, wait 3 seconds, clear the toast if it is still this one.
    VTAnnounce::post(toast.text, AnnouncementPriority::medium);
    const QUuid id = toast.id;
    // Remembers which toast the pending ticket belongs to, so leaveScreen() can expire it early.
    m_taskId = id;
    m_ticket = env.scheduler().after(lifetimeSeconds, this, [this, id] {
        // Reset before expire(): otherwise the sync() inside it would cancel a ticket that has
        // already fired.
        m_ticket = 0;
        m_taskId.reset();
        expire(id);
    });
}

void VTToastHost::expire(const QUuid& id) {
    const std::optional<VTToastMessage> current = m_read();
    // Clears the binding only when the bound toast is still this one. sync() follows either way,
    // so the capsule leaves without relying on any outside re-sync.
    if (current && current->id == id) {
        m_write(std::nullopt);
    }
    sync();
}

void VTToastHost::dismissCapsule() {
    if (!m_capsule) return;
    VTToastCapsule* leaving = m_capsule;
    // Cleared first, so a new capsule can be presented while this one animates out.
    m_capsule = nullptr;
    UiEnv& env = UiEnv::current();
    const Animation animation = changeAnimation(env.reduceMotion());
    const int duration = env.animationMs(animation.durationMs / 1000.0);
    // With no animation, or with the host hidden, the capsule goes at once. hide() takes it off
    // screen now, because deleteLater() waits for the event loop.
    if (duration <= 0 || !isVisible()) {
        leaving->deleteLater();
        leaving->hide();
        return;
    }
    auto* opacity = new QGraphicsOpacityEffect(leaving);
    leaving->setGraphicsEffect(opacity);
    auto* group = new QParallelAnimationGroup(leaving);
    auto* fade = new QPropertyAnimation(opacity, "opacity");
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    fade->setDuration(duration);
    fade->setEasingCurve(animation.curve);
    group->addAnimation(fade);
    if (animation.moves) {
        auto* move = new QPropertyAnimation(leaving, "pos");
        move->setStartValue(leaving->pos());
        // Slides down to the host's bottom edge while fading.
        move->setEndValue(QPoint(leaving->x(), height()));
        move->setDuration(duration);
        move->setEasingCurve(animation.curve);
        group->addAnimation(move);
    }
    // Deleting the capsule also deletes its effect and its animations.
    connect(group, &QAbstractAnimation::finished, leaving, &QObject::deleteLater);
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

void VTToastHost::placeCapsule(VTToastCapsule* capsule) {
    const int margin = VTToastCapsule::shadowMargin;
    capsule->fitTo(width() - 2 * edgeGap, height() - 2 * edgeGap);
    // The capsule's width holds equal shadow room on both sides, so centring the widget also
    // centres the visible capsule.
    const int x = (width() - capsule->width()) / 2;
    // The capsule's own edge sits 24 points above the bottom.
    const int y = height() - edgeGap - (capsule->height() - margin);
    capsule->move(x, y);
}

void VTToastHost::leaveScreen() {
    // The clearing task wakes at once: a toast still current is cleared now.
    if (m_ticket != 0 && m_taskId) {
        // Copied before the reset below empties m_taskId.
        const QUuid id = *m_taskId;
        UiEnv::current().scheduler().cancel(m_ticket);
        m_ticket = 0;
        m_taskId.reset();
        expire(id);
    }
}

bool VTToastHost::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_content) {
        switch (event->type()) {
        case QEvent::Resize:
            // Follows the content's new size, then refits and re-centres the shown capsule.
            setGeometry(m_content->rect());
            if (m_capsule) placeCapsule(m_capsule);
            break;
        case QEvent::ChildAdded:
            // A child added to the content would stack above the host, so the host is raised
            // again.
            raise();
            break;
        case QEvent::Show:
            // Spontaneous show and hide events come from the window system, such as minimising,
            // and are ignored.
            if (!event->spontaneous()) m_onScreen = true;
            break;
        case QEvent::Hide:
            // Only the first real hide after being on screen leaves the screen.
            if (!event->spontaneous() && m_onScreen) {
                m_onScreen = false;
                leaveScreen();
            }
            break;
        default:
            break;
        }
    }
    // Never consumes the event; the content still gets it.
    return QWidget::eventFilter(watched, event);
}

} // namespace veltrune
