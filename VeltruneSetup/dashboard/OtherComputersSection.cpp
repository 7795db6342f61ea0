/*
 * Builds the "Other computers" section: a fixed add row, a KeyedRowList of CommandRow widgets
 * keyed by setup-command id, and an error slot. Every store change runs sync(). It rebuilds the id
 * order from the store's commands, lets the list keep, make or drop rows, then syncs each row with
 * its command and whether it is last. Each new row's "Revoke" click also records which command was
 * revoked and at what index. FocusKeeper then asks afterRevoke() where the keyboard focus goes and
 * the row's state() what to speak.
 */
#include "VeltruneSetup/dashboard/OtherComputersSection.h"

#include "VeltruneSetup/components/FocusKeeper.h"
#include "VeltruneSetup/components/UiEnv.h"
#include "VeltruneSetup/components/VTButton.h"
#include "VeltruneSetup/components/VTErrorSlot.h"
#include "VeltruneSetup/components/VTIconTile.h"
#include "VeltruneSetup/components/VTRow.h"
#include "VeltruneSetup/components/VTSection.h"
#include "VeltruneSetup/components/VTSpinner.h"
#include "VeltruneSetup/components/VTStatusPill.h"
#include "VeltruneSetup/components/VTText.h"
#include "VeltruneSetup/components/ViewTasks.h"
#include "VeltruneSetup/dashboard/DashboardParts.h"
#include "VeltruneSetup/dashboard/DevicesPresenter.h"

#include "hosted/status/VTStatus.h"
#include "hosted/store/SetupStore.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace veltrune {

// One setup command: its computer's name, its subtitle, its state and, while pending, "Revoke".
class OtherComputersSection::CommandRow : public VTRow {
public:
    // The row starts with an empty title and subtitle; sync() fills them, so a row means nothing
    // until its first sync.
    explicit CommandRow(SetupStore& store)
        : VTRow(QString(), QString(), std::nullopt, true,
                new VTIconTile(QStringLiteral("terminal"), VTRole::neutral)),
          m_store(store) {
        QHBoxLayout* box = nullptr;
        // controlStack returns the trailing widget and, through box, the horizontal layout that
        // holds the pill, spinner and button.
        QWidget* trailing = controlStack(8, &box);
        m_pill = new VTStatusPill(VTStatusValue::unknown(), true);
        m_spinner = smallSpinner(QStringLiteral("revokeSetupCommandSpinner"));
        m_revoke = new VTButton(QStringLiteral("Revoke"));
        m_revoke->setObjectName(QStringLiteral("revokeSetupCommandButton"));
        box->addWidget(m_pill, 0, Qt::AlignVCenter);
        box->addWidget(m_spinner, 0, Qt::AlignVCenter);
        box->addWidget(m_revoke, 0, Qt::AlignVCenter);
        setTrailing(trailing);
        // The click reads m_id as the latest sync() set it, so a reused row always revokes its
        // current command.
        QObject::connect(m_revoke, &QAbstractButton::clicked, this,
                         [this] { launchTask(m_store.revokeSetupCommand(m_id), "revoke a setup command"); });
    }

    void sync(const SetupCommandSummary& command, bool last) {
        m_id = command.id;
        setRowTitle(this, command.scope.machineName);
        const QDateTime now = m_store.env().now();
        const QTimeZone zone = UiEnv::current().timeZone();
        const QLocale locale = UiEnv::current().locale();
        // The key carries every input of setupCommandSubtitle, with now reduced through
        // timeKeyNow, plus the zone id and locale name. A change in any of them gives a new key
        // for memoizedText.
        const QString key = QStringLiteral("command|%1|%2|%3|%4|%5|%6")
                                .arg(command.state, command.createdAt, command.expiresAt, timeKeyNow(now),
                                     QString::fromUtf8(zone.id()), locale.name());
        const QString subtitle =
            memoizedText(key, [&] { return setupCommandSubtitle(command, now, zone, locale); });
        setRowSubtitle(this, subtitle.isEmpty() ? std::nullopt : std::optional(subtitle));
        // The divider is written only when it must change, and rows above the last keep one.
        if (showsDivider() == last) {
            setShowsDivider(!last);
        }
        setPillStatus(m_pill, VTStatus::setupCommand(command.state));
        const bool pending = command.state == QStringLiteral("pending");
        // Busy is looked up for this command's id, so only the row whose revoke is in flight shows
        // the spinner. A non-pending command shows neither spinner nor button.
        const bool revoking =
            pending && m_store.isBusy(StoreActivity(StoreActivity::revokeSetupCommand, command.id));
        setShown(m_spinner, revoking);
        setShown(m_revoke, pending && !revoking);
        const QString spoken = QStringLiteral("Revoke ") + command.scope.machineName;
        // The spoken label is set only when the computer name changed, so an unchanged row is not
        // relabelled on every store change.
        if (m_revoke->accessibleName() != spoken) {
            m_revoke->setSpokenLabel(spoken);
        }
    }

    const QString& id() const { return m_id; }
    VTButton* revokeButton() const { return m_revoke; }
    VTSpinner* spinner() const { return m_spinner; }
    // What the row says of its command: its computer and state.
    QString state() const { return titleText()->text() + QStringLiteral(": ") + m_pill->status().label(); }

private:
    SetupStore& m_store;
    QString m_id;
    VTStatusPill* m_pill;
    VTSpinner* m_spinner;
    VTButton* m_revoke;
};

OtherComputersSection::OtherComputersSection(SetupStore& store, QWidget* parent)
    : QWidget(parent), m_store(store) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* section = new VTSection(QStringLiteral("Other computers"));
    section->setObjectName(QStringLiteral("otherComputersSection"));
    layout->addWidget(section);

    m_getCommand = new VTButton(QStringLiteral("Get setup command…"));
    m_getCommand->setObjectName(QStringLiteral("getSetupCommandButton"));
    m_addRow = new VTRow(QStringLiteral("Add another computer"),
                         QStringLiteral("Linux, WSL or a server: run one command on it."), std::nullopt,
                         false, new VTIconTile(QStringLiteral("server.rack"), VTRole::info), m_getCommand);
    m_addRow->setObjectName(QStringLiteral("addComputerRow"));
    section->addWidget(m_addRow);

    // The rows' box sits between the add row and the error slot and is hidden while there are no
    // commands.
    section->addWidget(m_rows.box());

    m_error = new VTErrorSlot(QMargins(12, 12, 12, 12));
    m_error->setObjectName(QStringLiteral("setupCommandError"));
    section->addWidget(m_error);

    // The section only emits addComputerRequested; whoever listens opens the sheet.
    connect(m_getCommand, &QAbstractButton::clicked, this, &OtherComputersSection::addComputerRequested);
    connect(&m_store, &SetupStore::changed, this, &OtherComputersSection::sync);
    sync();
}

// The rows are copied one by one because a QList of CommandRow pointers does not convert to a
// QList of VTRow pointers.
QList<VTRow*> OtherComputersSection::commandRows() const {
    QList<VTRow*> shown;
    for (CommandRow* row : m_rows.rows()) {
        shown << row;
    }
    return shown;
}

void OtherComputersSection::setSheetOpen(bool open) {
    m_sheetOpen = open;
    sync();
}

QWidget* OtherComputersSection::afterRevoke() const {
    // The revoked row comes first. A visible spinner means the call still runs, so there is no
    // target yet. A visible "Revoke" again means it failed, and the focus returns there.
    if (CommandRow* row = m_rows.row(m_revoking)) {
        if (row->spinner()->isVisible()) return nullptr;
        if (row->revokeButton()->isVisible()) return row->revokeButton();
    }
    const QList<CommandRow*> rows = m_rows.rows();
    // Next is the first pending row at or after the revoked row's old index. For example, with
    // rows A, B, C and B revoked at index 1, once B is gone the list is A, C and i = 1 is C, so
    // C's "Revoke" takes the focus.
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (i >= m_revokingAt && rows[i]->id() != m_revoking && rows[i]->revokeButton()->isVisible()) {
            return rows[i]->revokeButton();
        }
    }
    // Otherwise the last pending row is chosen, scanning backwards. The id test skips the revoked
    // row while it is still listed.
    for (qsizetype i = rows.size() - 1; i >= 0; --i) {
        if (rows[i]->id() != m_revoking && rows[i]->revokeButton()->isVisible()) return rows[i]->revokeButton();
    }
    // Finally "Get setup command…" is chosen, or no target while it is hidden.
    return m_getCommand->isVisible() ? m_getCommand : nullptr;
}

void OtherComputersSection::sync() {
    const std::vector<SetupCommandSummary>& commands = m_store.setupCommands();
    // The add row shows a divider only when command rows follow it.
    if (m_addRow->showsDivider() == commands.empty()) {
        m_addRow->setShowsDivider(!commands.empty());
    }
    QStringList order;
    order.reserve(static_cast<qsizetype>(commands.size()));
    for (const SetupCommandSummary& command : commands) {
        order << command.id;
    }
    // follow() calls this only for ids new to the list, so each row's connections are made once.
    m_rows.follow(order, [this] {
        auto* row = new CommandRow(m_store);
        QObject::connect(row->revokeButton(), &QAbstractButton::clicked, this, [this, row] {
            m_revoking = row->id();
            // The index is taken at click time, while the row is still listed, so afterRevoke()
            // can search near that place once the row is gone.
            m_revokingAt = m_rows.rows().indexOf(row);
        });
        FocusKeeper::lead(row->revokeButton(), this, [this] { return afterRevoke(); }, [this]() -> QString {
            CommandRow* revoked = m_rows.row(m_revoking);
            return revoked ? revoked->state() : QString();
        });
        return row;
    });
    for (std::size_t index = 0; index < commands.size(); ++index) {
        // After follow() a row exists for every listed id. last is true only for the final
        // command, which drops its divider.
        m_rows.row(commands[index].id)->sync(commands[index], index + 1 == commands.size());
    }
    setShown(m_rows.box(), !commands.empty());
    // While the sheet is open the slot is passed no error. The retry reloads the whole
    // setup-command list.
    m_error->setError(
        m_sheetOpen ? std::nullopt : m_store.error(StoreArea::setupCommand), std::nullopt,
        [this] { launchTask(m_store.loadSetupCommands(), "load the setup commands"); }, m_store.env().now());
}

} // namespace veltrune
