#include "VeltruneSetup/shell/LaunchView.h"

#include "VeltruneSetup/components/BrandMark.h"
#include "VeltruneSetup/components/UiEnv.h"
#include "VeltruneSetup/components/VTAccessibility.h"
#include "VeltruneSetup/components/VTAnnounce.h"
#include "VeltruneSetup/components/ViewLifecycle.h"
#include "VeltruneSetup/components/VTSpinner.h"
#include "VeltruneSetup/components/VTText.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPropertyAnimation>
#include <QVBoxLayout>

namespace veltrune {

LaunchView::LaunchView(bool settingUp, QWidget* parent) : QWidget(parent), m_settingUp(settingUp) {
    setObjectName(QStringLiteral("launchView"));
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(16);
    layout->addStretch(1);
    auto* brand = new BrandMark;
    layout->addWidget(brand, 0, Qt::AlignHCenter);

    m_status = new QWidget;
    auto* row = new QHBoxLayout(m_status);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_spinner = new VTSpinner(VTSpinner::Size::small);
    m_label = new VTText(statusText(settingUp), TextStyle::callout);
    m_label->setObjectName(QStringLiteral("launchStatusText"));
    m_label->setColor(AppTheme::muted());
    m_label->setWrap(false);
    row->addWidget(m_spinner, 0, Qt::AlignVCenter);
    row->addWidget(m_label, 0, Qt::AlignVCenter);
    m_status->setAccessibleName(statusText(settingUp));
    // Keeps its room while hidden, so the brand mark does not move when the status appears.
    QSizePolicy keep = m_status->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    m_status->setSizePolicy(keep);
    m_status->hide();
    m_opacity = new QGraphicsOpacityEffect(m_status);
    m_opacity->setEnabled(false);
    m_status->setGraphicsEffect(m_opacity);
    m_fade = new QPropertyAnimation(m_opacity, "opacity", this);
    m_fade->setObjectName(QStringLiteral("launchStatusFade"));
    m_fade->setStartValue(0.0);
    m_fade->setEndValue(1.0);
    // At full opacity the effect goes: the status draws directly again.
    connect(m_fade, &QAbstractAnimation::finished, m_opacity, [this] { m_opacity->setEnabled(false); });
    layout->addWidget(m_status, 0, Qt::AlignHCenter);
    layout->addStretch(1);

    UiEnv::current().scheduler().after(revealDelaySeconds, this, [this] { reveal(); });

    // The whole view is one element that says what is happening, and it has the focus from the
    // first moment (nothing else here takes it), so a screen reader says it at once and the
    // focus is never nowhere while the app starts.
    makeAccessibilityElement(this, QAccessible::StaticText);
    setAccessibleName(statusText(settingUp));
    whenFirstShown(this, [this] { setFocus(Qt::OtherFocusReason); });
}

QString LaunchView::statusText(bool settingUp) {
    return settingUp ? QStringLiteral("Setting up Veltrune on this Mac…") : QStringLiteral("Starting Veltrune…");
}

QString LaunchView::statusText() const {
    return statusText(m_settingUp);
}

void LaunchView::setSettingUp(bool settingUp) {
    if (settingUp == m_settingUp) {
        return;
    }
    m_settingUp = settingUp;
    m_label->setText(statusText(settingUp));
    m_status->setAccessibleName(statusText(settingUp));
    setAccessibleName(statusText(settingUp));
    VTAnnounce::post(statusText(settingUp), AnnouncementPriority::medium);
}

LaunchView::Animation LaunchView::revealAnimation(bool reduceMotion) {
    if (reduceMotion) {
        return Animation{120, QEasingCurve::Linear};
    }
    return Animation{200, QEasingCurve::OutCubic};
}

void LaunchView::reveal() {
    m_revealed = true;
    UiEnv& env = UiEnv::current();
    const Animation animation = revealAnimation(env.reduceMotion());
    const int duration = env.animationMs(animation.durationMs / 1000.0);
    if (duration > 0) {
        m_opacity->setOpacity(0.0);
        m_opacity->setEnabled(true);
        m_fade->setDuration(duration);
        m_fade->setEasingCurve(animation.curve);
        m_fade->start();
    }
    m_status->show();
}

} // namespace veltrune
