/*
 * Builds the "What your phone sees" section once in the constructor, then `sync` updates it on
 * every `SetupStore::changed` signal and once right after construction. The header accessory holds
 * the reading's time, a spinner and a refresh button. Below it are a status row with icon and
 * pill, a "doesn't report" row, a group of six telemetry rows faded by an opacity effect, and an
 * error slot. `sync` reads the store's ops view, the machine's online state and the phone status,
 * and turns them into texts, colors and visibility through the presenter helpers. The refresh
 * button only launches `askForHealth`; the store's telemetry busy flag then swaps the button for
 * the spinner.
 */
#include "VeltruneSetup/dashboard/ThisMacHealthSection.h"

#include "VeltruneSetup/components/AppTheme.h"
#include "VeltruneSetup/components/UiEnv.h"
#include "VeltruneSetup/components/VTAccessibility.h"
#include "VeltruneSetup/components/VTButton.h"
#include "VeltruneSetup/components/VTErrorSlot.h"
#include "VeltruneSetup/components/VTIconTile.h"
#include "VeltruneSetup/components/VTRoleColors.h"
#include "VeltruneSetup/components/VTRow.h"
#include "VeltruneSetup/components/VTSection.h"
#include "VeltruneSetup/components/VTSpinner.h"
#include "VeltruneSetup/components/VTStatusPill.h"
#include "VeltruneSetup/components/VTText.h"
#include "VeltruneSetup/components/ViewTasks.h"
#include "VeltruneSetup/dashboard/DashboardParts.h"
#include "VeltruneSetup/dashboard/ThisMacPresenter.h"

#include "hosted/status/VTStatus.h"
#include "hosted/store/SetupStore.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace veltrune {

namespace {

// Titles in the same order as `m_rows`, which `sync` fills by fixed index. Reordering them here
// would put the wrong labels on the values. They also form the value texts' object names, e.g.
// "Power" gives "powerValueText".
const std::array<QString, ThisMacHealthSection::telemetryRowCount> rowTitles = {
    QStringLiteral("Power"), QStringLiteral("Disk"),   QStringLiteral("Temperature"),
    QStringLiteral("CPU"),   QStringLiteral("Memory"), QStringLiteral("Uptime"),
};

// A neutral status keeps the ordinary label color rather than a tint; every other role takes its
// role color.
const ThemeColor& valueColor(VTRole role) { return role == VTRole::neutral ? AppTheme::label() : roleColor(role); }

} // namespace

ThisMacHealthSection::ThisMacHealthSection(SetupStore& store, QWidget* parent) : QWidget(parent), m_store(store) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* section = new VTSection(QStringLiteral("What your phone sees"));
    section->setObjectName(QStringLiteral("healthSection"));
    layout->addWidget(section);

    // `box` stays null until `controlStack` hands back the layout inside `accessory`; the controls
    // are added to that layout below.
    QHBoxLayout* box = nullptr;
    QWidget* accessory = controlStack(8, &box);
    m_asOf = new VTText(QString(), TextStyle::caption);
    m_asOf->setFontSpec(FontSpec{TextStyle::caption, FontWeight::regular, true});
    m_asOf->setWrap(false);
    m_asOf->setObjectName(QStringLiteral("healthAsOfText"));
    m_spinner = smallSpinner(QStringLiteral("healthSpinner"));
    m_refresh = new VTButton(QString(), VTButton::Style::plain);
    m_refresh->setSymbol(QStringLiteral("arrow.clockwise"));
    m_refresh->setObjectName(QStringLiteral("refreshHealthButton"));
    m_refresh->setSpokenLabel(QStringLiteral("Refresh health"));
    m_refresh->setToolTip(QStringLiteral("Ask this Mac for a fresh reading"));
    box->addWidget(m_asOf, 0, Qt::AlignVCenter);
    box->addWidget(m_spinner, 0, Qt::AlignVCenter);
    box->addWidget(m_refresh, 0, Qt::AlignVCenter);
    section->setAccessory(accessory);

    // The icon starts with no symbol and the pill with an unknown status; the `sync` call at the
    // end of the constructor fills both.
    m_statusIcon = new VTIconTile(QString(), VTRole::neutral);
    m_statusPill = new VTStatusPill(VTStatusValue::unknown(), true);
    m_statusPill->setObjectName(QStringLiteral("phoneStatusPill"));
    m_statusRow = new VTRow(QStringLiteral("Status"), std::nullopt, std::nullopt, true, m_statusIcon, m_statusPill);
    m_statusRow->setObjectName(QStringLiteral("phoneStatusRow"));
    section->addWidget(m_statusRow);

    m_noTelemetryRow = new VTRow(QStringLiteral("This computer doesn't report its health."));
    m_noTelemetryRow->setObjectName(QStringLiteral("noTelemetryRow"));
    section->addWidget(m_noTelemetryRow);

    m_group = new QWidget;
    m_group->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_group->setObjectName(QStringLiteral("telemetryGroup"));
    auto* groupLayout = new QVBoxLayout(m_group);
    groupLayout->setContentsMargins(0, 0, 0, 0);
    groupLayout->setSpacing(0);
    // The effect is parented to the group and starts fully opaque, so `telemetryOpacity` reads 1.0
    // until a dimmed `sync`.
    m_groupOpacity = new QGraphicsOpacityEffect(m_group);
    m_groupOpacity->setOpacity(1.0);
    m_group->setGraphicsEffect(m_groupOpacity);
    for (std::size_t index = 0; index < telemetryRowCount; ++index) {
        TelemetryRow& row = m_rows[index];
        row.icon = new VTIconTile(QString(), VTRole::neutral);
        row.value = new VTText(QString(), TextStyle::body);
        row.value->setFontSpec(FontSpec{TextStyle::body, FontWeight::regular, true});
        row.value->setWrap(false);
        row.value->setObjectName(rowTitles[index].toLower() + QStringLiteral("ValueText"));
        // The fourth argument is true for rows 0 to 4 and false only for the last row, Uptime
        // (index 5); the status row above passes true.
        row.row = new VTRow(rowTitles[index], std::nullopt, std::nullopt, index + 1 < telemetryRowCount, row.icon,
                            row.value);
        groupLayout->addWidget(row.row);
    }
    section->addWidget(m_group);

    m_error = new VTErrorSlot(QMargins(12, 12, 12, 12));
    m_error->setObjectName(QStringLiteral("healthError"));
    section->addWidget(m_error);

    // The click only starts the task. The spinner and button swap comes from `sync` reading the
    // store's telemetry busy flag.
    connect(m_refresh, &QAbstractButton::clicked, this,
            [this] { launchTask(m_store.askForHealth(), "ask this Mac for a fresh reading"); });
    connect(&m_store, &SetupStore::changed, this, &ThisMacHealthSection::sync);
    // Runs once now, so the widgets show the store's current state before any change arrives.
    sync();
}

qreal ThisMacHealthSection::telemetryOpacity() const { return m_groupOpacity->opacity(); }

// Symbol, text, color and spoken value all come from the one status value, so the four always
// describe the same reading.
void ThisMacHealthSection::syncRow(TelemetryRow& row, const VTStatusValue& status) {
    setTileSymbol(row.icon, status.symbol());
    row.value->setText(healthRowText(status));
    setTextColor(row.value, valueColor(status.role()));
    setAccessibleValue(row.value, healthRowSpokenValue(status));
}

void ThisMacHealthSection::sync() {
    const std::optional<MachineOpsView>& ops = m_store.ops();
    const bool online = machineOnline(m_store.machine());
    const bool dimmed = healthDimmed(ops, online);
    const std::optional<QDateTime> asOf = healthAsOf(ops);
    if (asOf) {
        const QLocale locale = UiEnv::current().locale();
        const QTimeZone zone = UiEnv::current().timeZone();
        // The key holds every input of the text; for example, 1700000000000 ms, not dimmed, zone
        // "UTC", locale "en_US" gives "asOf|1700000000000|0|UTC|en_US". The text is formatted
        // again only when one of these changes.
        const QString key = QStringLiteral("asOf|%1|%2|%3|%4")
                                .arg(QString::number(asOf->toMSecsSinceEpoch()), dimmed ? QStringLiteral("1") : QStringLiteral("0"),
                                     QString::fromUtf8(zone.id()), locale.name());
        m_asOf->setText(memoizedText(key, [&] { return healthAsOfText(*asOf, dimmed, locale, zone); }));
        setTextColor(m_asOf, dimmed ? AppTheme::statusWarning() : AppTheme::muted());
    }
    // With no reading time, the old text stays but is hidden.
    setShown(m_asOf, asOf.has_value());
    const bool asking = m_store.isBusy(StoreActivity::telemetry);
    setShown(m_spinner, asking);
    // The spinner and the refresh button are never shown together. While offline the button stays
    // visible but disabled.
    setShown(m_refresh, !asking);
    m_refresh->setEnabled(online);

    const VTStatusValue phone = m_store.phoneStatus();
    setRowSubtitle(m_statusRow, phone.detail());
    setTileSymbol(m_statusIcon, phone.symbol());
    setTileRole(m_statusIcon, phone.role());
    setPillStatus(m_statusPill, phone);

    const bool rows = showsTelemetryRows(ops);
    setShown(m_noTelemetryRow, !rows);
    setShown(m_group, rows);
    if (rows) {
        // Without an ops view the reading is empty, and each status function receives
        // `std::nullopt`.
        const std::optional<MachineTelemetry> reading = ops ? ops->telemetry.telemetry : std::nullopt;
        syncRow(m_rows[0], VTStatus::power(reading));
        syncRow(m_rows[1], VTStatus::disk(reading));
        syncRow(m_rows[2], VTStatus::temperature(reading));
        // CPU and memory are derived from the whole ops view, not from the telemetry reading
        // alone.
        syncRow(m_rows[3], cpuStatus(ops));
        syncRow(m_rows[4], memoryStatus(ops));
        syncRow(m_rows[5], VTStatus::uptime(reading));
        // Opacity is updated only while the rows are shown; a hidden group keeps its last value.
        const qreal opacity = dimmed ? 0.6 : 1.0;
        if (m_groupOpacity->opacity() != opacity) {
            m_groupOpacity->setOpacity(opacity);
        }
    }
    // Shows the health-area error with no action button and no retry.
    m_error->setError(m_store.error(StoreArea::health), std::nullopt, {}, m_store.env().now());
}

} // namespace veltrune
