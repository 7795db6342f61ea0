/*
 * Shows a connection status banner for the store's state. setState records the state and, once the
 * banner has appeared, raises the two-second "Back online" flag after a return from offline or
 * unreachable. refresh then compares the wanted banner with the last target. It either presents
 * the new one, fading in when nothing or a leaving banner was drawn, or fades the drawn one out
 * and collapses it. m_target is what the state asks for, m_shown is what is drawn, and m_leaving
 * marks a fade-out whose end must collapse. The height follows the wrapped text at the current
 * width.
 */
#include "VeltruneSetup/components/VTConnectionBanner.h"

#include "VeltruneSetup/components/UiEnv.h"
#include "VeltruneSetup/components/VTAccessibility.h"
#include "VeltruneSetup/components/VTRoleColors.h"
#include "VeltruneSetup/components/VTSymbolView.h"
#include "VeltruneSetup/components/VTText.h"
#include "VeltruneSetup/components/ViewLifecycle.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPropertyAnimation>
#include <QResizeEvent>

namespace veltrune {

namespace {
constexpr int minHeight = 32;
constexpr int padX = 16;
constexpr int spacing = 8;
} // namespace

VTConnectionBanner::VTConnectionBanner(ConnectionState state, QWidget* parent)
    : QWidget(parent), m_state(state),
      m_symbol(new VTSymbolView(QStringLiteral("wifi.slash"), symbolPixelSize(vtFont(TextStyle::subheadline, FontWeight::medium)),
                                AppTheme::statusNeutral(), FontWeight::medium)),
      m_text(new VTText({}, TextStyle::subheadline)), m_opacity(new QGraphicsOpacityEffect(this)) {
    setObjectName(QStringLiteral("VTConnectionBanner"));
    makeAccessibilityElement(this, QAccessible::StatusBar);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(padX, 0, padX, 0);
    row->setSpacing(spacing);
    row->addWidget(m_symbol, 0, Qt::AlignVCenter);
    m_text->setObjectName(QStringLiteral("bannerText"));
    m_text->setStyle(TextStyle::subheadline, FontWeight::medium);
    row->addWidget(m_text, 1, Qt::AlignVCenter);
    m_opacity->setOpacity(1.0);
    m_opacity->setEnabled(false);
    setGraphicsEffect(m_opacity);

    // States passed before the first appearance are not tracked. The state at that moment becomes
    // the one a later return is measured from.
    new ViewLifecycle(this, [this] {
        if (!m_appeared) {
            m_appeared = true;
            m_previous = m_state;
        }
    });
    // Nothing shows until the state says so.
    setFixedHeight(0);
    m_symbol->hide();
    m_text->hide();
    // m_target is still empty here, so an offline or unreachable state is presented at once. The
    // widget is not visible yet, so the duration is 0 and no fade runs.
    refresh();
}

VTConnectionBanner::Animation VTConnectionBanner::changeAnimation(bool reduceMotion) {
    // These durations are in milliseconds; refresh passes them to env.animationMs as seconds.
    if (reduceMotion) return Animation{120, QEasingCurve::Linear};
    return Animation{200, QEasingCurve::InOutCubic};
}

void VTConnectionBanner::setState(ConnectionState state) {
    // A repeated state is ignored, so a second online does not restart the recovery window.
    if (state == m_state) return;
    m_state = state;
    if (m_appeared) {
        if (state == ConnectionState::online &&
            (m_previous == ConnectionState::offline || m_previous == ConnectionState::unreachable)) {
            m_showsRecovery = true;
            // Never cancelled: it turns "Back online" off 2 seconds after the return that scheduled it.
            UiEnv::current().scheduler().after(recoverySeconds, this, [this] {
                m_showsRecovery = false;
                refresh();
            });
        }
        // Example: offline → online raises the flag and schedules a reset. A later online →
        // offline → online raises it again and schedules a second reset.
        m_previous = state;
    }
    refresh();
}

std::optional<VTConnectionBanner::Banner> VTConnectionBanner::banner() const {
    switch (m_state) {
    case ConnectionState::offline:
        return Banner{QStringLiteral("You're offline \u2014 Veltrune keeps running on this Mac"), QStringLiteral("wifi.slash"),
                      VTRole::neutral};
    case ConnectionState::unreachable:
        return Banner{QStringLiteral("Can't reach Veltrune \u2014 retrying"), QStringLiteral("exclamationmark.icloud"),
                      VTRole::warning};
    case ConnectionState::online:
        if (m_showsRecovery) {
            return Banner{QStringLiteral("Back online"), QStringLiteral("checkmark.circle"), VTRole::success};
        }
        return std::nullopt;
    case ConnectionState::unknown:
        return std::nullopt;
    }
    return std::nullopt;
}

void VTConnectionBanner::refresh() {
    const std::optional<Banner> next = banner();
    // Banner compares text, symbol and role. An identical banner starts no animation, so a second
    // refresh while offline does nothing.
    if (next == m_target) return;
    m_target = next;
    // A change cuts a fade short: the new banner takes over from whatever is drawn.
    if (m_fade) {
        m_fade->stop();
        delete m_fade;
    }
    // A banner fades in only when nothing is drawn or the drawn one is fading out. Replacing a
    // steady banner with another, such as offline → unreachable, swaps its content without a fade.
    const bool appearing = !m_shown || m_leaving;
    m_leaving = false;
    UiEnv& env = UiEnv::current();
    const Animation animation = changeAnimation(env.reduceMotion());
    // Off screen the duration is 0, so every change applies at once.
    const int duration = isVisible() ? env.animationMs(animation.durationMs / 1000.0) : 0;
    if (next) {
        present(*next);
        if (appearing && duration > 0) {
            fade(0.0, 1.0, duration, animation.curve);
        } else {
            // A steady change turns the effect off, so the banner draws at full opacity.
            m_opacity->setEnabled(false);
        }
    } else if (m_shown) {
        if (duration > 0) {
            // The banner fades out as it is, then gives its room back.
            m_leaving = true;
            // A fade-in stopped above may have left the opacity partway, so the fade-out starts
            // from that value instead of jumping back to 1.
            fade(m_opacity->isEnabled() ? m_opacity->opacity() : 1.0, 0.0, duration, animation.curve);
        } else {
            collapse();
        }
    }
}

void VTConnectionBanner::fade(qreal from, qreal to, int durationMs, QEasingCurve::Type curve) {
    // The effect is enabled only while a fade runs; the finished handler turns it off again.
    m_opacity->setOpacity(from);
    m_opacity->setEnabled(true);
    auto* fade = new QPropertyAnimation(m_opacity, "opacity", this);
    fade->setStartValue(from);
    fade->setEndValue(to);
    fade->setDuration(durationMs);
    fade->setEasingCurve(curve);
    // m_leaving decides the outcome when the fade ends. A completed fade-in leaves the banner
    // shown, while a completed fade-out collapses it and gives back its height.
    connect(fade, &QAbstractAnimation::finished, this, [this] {
        m_opacity->setEnabled(false);
        if (m_leaving) {
            m_leaving = false;
            collapse();
        }
    });
    // The QPointer lets refresh stop a running fade, and it becomes null once the animation object
    // is destroyed.
    m_fade = fade;
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void VTConnectionBanner::present(const Banner& banner) {
    m_shown = banner;
    m_symbol->setSymbol(banner.symbol);
    m_symbol->setColor(roleColor(banner.role));
    m_text->setText(banner.text);
    m_text->setColor(roleColor(banner.role));
    setAccessibleName(banner.text);
    m_symbol->show();
    m_text->show();
    // The new text may wrap onto a different number of lines, so the height is recomputed.
    syncHeight();
    update();
}

void VTConnectionBanner::collapse() {
    // With m_shown reset, paintEvent draws nothing and syncHeight yields 0.
    m_shown.reset();
    setAccessibleName(QString());
    m_symbol->hide();
    m_text->hide();
    syncHeight();
    update();
}

int VTConnectionBanner::textWidthFor(int width) const {
    // Example: width 400 and a symbol 20 wide leave 400 − 32 − 20 − 8 = 340 for the text. The
    // result never drops below 1 on narrow widths.
    return qMax(1, width - 2 * padX - m_symbol->width() - spacing);
}

void VTConnectionBanner::syncHeight() {
    // The text wraps onto as many lines as it needs; the banner is at least 32 points high.
    const int height = m_shown ? qMax(minHeight, m_text->heightForWidth(textWidthFor(width()))) : 0;
    // Example: text needing 20 still gets 32. The fixed height is set again only when it differs,
    // so an unchanged height triggers nothing.
    if (height != maximumHeight() || height != minimumHeight()) setFixedHeight(height);
}

void VTConnectionBanner::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Only a width change can change the wrap, so height-only resizes, including the ones
    // syncHeight causes, skip the recompute.
    if (event->size().width() != event->oldSize().width()) syncHeight();
}

QSize VTConnectionBanner::sizeHint() const {
    if (!m_shown) return QSize(0, 0);
    // The width is the text on one line plus padding, symbol and gap. The height is the one
    // syncHeight last fixed.
    return QSize(m_text->sizeHint().width() + 2 * padX + m_symbol->width() + spacing, height());
}

void VTConnectionBanner::paintEvent(QPaintEvent*) {
    if (!m_shown) return;
    QPainter painter(this);
    // The whole banner is filled with the role colour resolved at 0.1, behind the symbol and text,
    // which use the same role.
    painter.fillRect(rect(), roleColor(m_shown->role).resolved(0.1));
}

} // namespace veltrune
