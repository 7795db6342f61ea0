/*
 * Builds the "Updates" section and keeps it in step with the store. The section is one row with a
 * spinner, an install button and a check button stacked on its trailing side, with an error slot
 * under the row. Each store change runs sync(), which turns the store's release state into an
 * UpdateContent and shows only the trailing control that content names. Both buttons start store
 * tasks. FocusKeeper then moves the keyboard focus from the pressed button to whichever button is
 * visible once the work ends, and speaks the row's subtitle.
 */
#include "VeltruneSetup/dashboard/ThisMacUpdatesSection.h"

#include "VeltruneSetup/components/FocusKeeper.h"
#include "VeltruneSetup/components/UiEnv.h"
#include "VeltruneSetup/components/VTButton.h"
#include "VeltruneSetup/components/VTErrorSlot.h"
#include "VeltruneSetup/components/VTIconTile.h"
#include "VeltruneSetup/components/VTRow.h"
#include "VeltruneSetup/components/VTSection.h"
#include "VeltruneSetup/components/VTSpinner.h"
#include "VeltruneSetup/components/VTText.h"
#include "VeltruneSetup/components/ViewTasks.h"
#include "VeltruneSetup/dashboard/DashboardParts.h"
#include "VeltruneSetup/dashboard/ThisMacPresenter.h"

#include "hosted/store/SetupStore.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace veltrune {

ThisMacUpdatesSection::ThisMacUpdatesSection(SetupStore& store, QWidget* parent) : QWidget(parent), m_store(store) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* section = new VTSection(QStringLiteral("Updates"));
    section->setObjectName(QStringLiteral("updatesSection"));
    layout->addWidget(section);

    QHBoxLayout* box = nullptr;
    // controlStack hands its horizontal box back through `box`, which the three addWidget calls
    // below depend on.
    QWidget* trailing = controlStack(8, &box);
    m_spinner = smallSpinner(QStringLiteral("updateSpinner"));
    // Left without a title here; sync() writes one only when the install control is the one shown.
    m_installButton = new VTButton(QString(), VTButton::Style::borderedProminent);
    m_installButton->setObjectName(QStringLiteral("installUpdateButton"));
    m_checkButton = new VTButton(QStringLiteral("Check for updates"));
    m_checkButton->setObjectName(QStringLiteral("checkForUpdatesButton"));
    box->addWidget(m_spinner, 0, Qt::AlignVCenter);
    box->addWidget(m_installButton, 0, Qt::AlignVCenter);
    box->addWidget(m_checkButton, 0, Qt::AlignVCenter);
    m_icon = new VTIconTile(QStringLiteral("arrow.down.circle"), VTRole::neutral);
    m_row = new VTRow(QString(), QString(), std::nullopt, false, m_icon, trailing);
    m_row->setObjectName(QStringLiteral("updatesRow"));
    section->addWidget(m_row);
    m_error = new VTErrorSlot(QMargins(12, 12, 12, 12));
    m_error->setObjectName(QStringLiteral("updateError"));
    section->addWidget(m_error);

    // Each click starts a store task through launchTask; the text names the task.
    connect(m_installButton, &QAbstractButton::clicked, this,
            [this] { launchTask(m_store.installUpdate(), "install the update"); });
    connect(m_checkButton, &QAbstractButton::clicked, this,
            [this] { launchTask(m_store.checkForUpdates(), "check for updates"); });
    // Checking and downloading lead to the control that stands in the row once the spinner goes
    // ("Download update" when one is on offer); what the row says then is spoken.
    const auto control = [this]() -> QWidget* {
        // Install is tried before check. While the spinner stands in the row, neither button is
        // visible and this yields nullptr.
        for (QWidget* button : {static_cast<QWidget*>(m_installButton), static_cast<QWidget*>(m_checkButton)}) {
            if (button->isVisible()) return button;
        }
        return nullptr;
    };
    // An empty string when the row has no subtitle label.
    const auto rowState = [this] { return m_row->subtitleText() ? m_row->subtitleText()->text() : QString(); };
    FocusKeeper::lead(m_checkButton, this, control, rowState);
    FocusKeeper::lead(m_installButton, this, control, rowState);
    // The initial sync() after connecting fills the row before any store change arrives.
    connect(&m_store, &SetupStore::changed, this, &ThisMacUpdatesSection::sync);
    sync();
}

void ThisMacUpdatesSection::sync() {
    const QDateTime now = m_store.env().now();
    const QLocale locale = UiEnv::current().locale();
    const QTimeZone zone = UiEnv::current().timeZone();
    const ReleaseState& release = m_store.release();
    UpdateContent content;
    // The key holds the check time in milliseconds, timeKeyNow(now), the zone id and the locale
    // name. For a given check, the cached subtitle is reused until one of those changes.
    if (const auto* upToDate = release.as<ReleaseState::UpToDate>()) {
        // The one case that formats a time: remembered to the minute (the rest of its content is
        // the default: no tone, the neutral icon, "Check for updates").
        const QString key = QStringLiteral("checked|%1|%2|%3|%4")
                                .arg(QString::number(upToDate->checkedAt.toMSecsSinceEpoch()), timeKeyNow(now),
                                     QString::fromUtf8(zone.id()), locale.name());
        // Only the subtitle of this content is taken, so whether updates install themselves is
        // passed as false.
        content.subtitle = memoizedText(key, [&] { return updateContent(release, false, now, locale, zone).subtitle; });
    } else {
        // Every other state takes its whole content, including the install title and tone, from
        // updateContent().
        content = updateContent(release, m_store.updateInstallsItself(), now, locale, zone);
    }
    setRowTitle(m_row, QStringLiteral("Veltrune ") + m_store.appVersion());
    setRowSubtitle(m_row, content.subtitle, content.subtitleRole);
    setTileRole(m_icon, content.iconRole);
    setShown(m_spinner, content.control == UpdateContent::Control::spinner);
    setShown(m_installButton, content.control == UpdateContent::Control::install);
    setShown(m_checkButton, content.control == UpdateContent::Control::check);
    if (content.control == UpdateContent::Control::install) {
        setButtonTitle(m_installButton, content.installTitle);
    }
    // While the install activity is busy the button stays disabled, so a second click cannot start
    // a second install.
    m_installButton->setEnabled(!m_store.isBusy(StoreActivity::installUpdate));
    // Shows the store's error for the update area, passing the store's current time.
    m_error->setError(m_store.error(StoreArea::update), std::nullopt, {}, m_store.env().now());
}

} // namespace veltrune
