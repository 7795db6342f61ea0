#include "VeltruneSetup/shell/LaunchView.h"

#include "VeltruneSetup/components/BrandMark.h"
#include "VeltruneSetup/components/UiEnv.h"
#include "VeltruneSetup/components/VTSpinner.h"
#include "VeltruneSetup/components/VTText.h"

#include <QHBoxLayout>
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
    layout->addWidget(m_status, 0, Qt::AlignHCenter);
    layout->addStretch(1);

    UiEnv::current().scheduler().after(revealDelaySeconds, this, [this] { reveal(); });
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
}

void LaunchView::reveal() {
    m_revealed = true;
    m_status->show();
}

} // namespace veltrune
