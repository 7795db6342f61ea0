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

namespace veltrune {

namespace {
constexpr int minHeight = 32;
}

VTConnectionBanner::VTConnectionBanner(ConnectionState state, QWidget* parent)
    : QWidget(parent), m_state(state),
      m_symbol(new VTSymbolView(QStringLiteral("wifi.slash"), symbolPixelSize(vtFont(TextStyle::subheadline, FontWeight::medium)),
                                AppTheme::statusNeutral(), FontWeight::medium)),
      m_text(new VTText({}, TextStyle::subheadline)), m_opacity(new QGraphicsOpacityEffect(this)) {
    setObjectName(QStringLiteral("VTConnectionBanner"));
    makeAccessibilityElement(this, QAccessible::StatusBar);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(8);
    row->addWidget(m_symbol, 0, Qt::AlignVCenter);
    m_text->setObjectName(QStringLiteral("bannerText"));
    m_text->setStyle(TextStyle::subheadline, FontWeight::medium);
    m_text->setWrap(false);
    row->addWidget(m_text, 1, Qt::AlignVCenter);
    m_opacity->setOpacity(1.0);
    m_opacity->setEnabled(false);
    setGraphicsEffect(m_opacity);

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
    refresh();
}

VTConnectionBanner::Animation VTConnectionBanner::changeAnimation(bool reduceMotion) {
    if (reduceMotion) return Animation{120, QEasingCurve::Linear};
    return Animation{200, QEasingCurve::InOutCubic};
}

void VTConnectionBanner::setState(ConnectionState state) {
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
    if (next == m_shown) return;
    const bool appearing = !m_shown && next;
    m_shown = next;
    if (next) {
        m_symbol->setSymbol(next->symbol);
        m_symbol->setColor(roleColor(next->role));
        m_text->setText(next->text);
        m_text->setColor(roleColor(next->role));
        setAccessibleName(next->text);
        setFixedHeight(qMax(minHeight, m_text->sizeHint().height()));
        m_symbol->show();
        m_text->show();
    } else {
        setAccessibleName(QString());
        setFixedHeight(0);
        m_symbol->hide();
        m_text->hide();
    }
    UiEnv& env = UiEnv::current();
    const Animation animation = changeAnimation(env.reduceMotion());
    const int duration = env.animationMs(animation.durationMs / 1000.0);
    if (appearing && duration > 0 && isVisible()) {
        m_opacity->setEnabled(true);
        auto* fade = new QPropertyAnimation(m_opacity, "opacity", this);
        fade->setStartValue(0.0);
        fade->setEndValue(1.0);
        fade->setDuration(duration);
        fade->setEasingCurve(animation.curve);
        connect(fade, &QAbstractAnimation::finished, this, [this] { m_opacity->setEnabled(false); });
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    }
    update();
}

QSize VTConnectionBanner::sizeHint() const {
    if (!m_shown) return QSize(0, 0);
    return QSize(m_text->sizeHint().width() + 32 + m_symbol->width() + 8, qMax(minHeight, m_text->sizeHint().height()));
}

void VTConnectionBanner::paintEvent(QPaintEvent*) {
    if (!m_shown) return;
    QPainter painter(this);
    painter.fillRect(rect(), roleColor(m_shown->role).resolved(0.1));
}

} // namespace veltrune
