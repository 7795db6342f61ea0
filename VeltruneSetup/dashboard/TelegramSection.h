#pragma once

#include "VeltruneSetup/components/ViewTasks.h"
#include "VeltruneSetup/dashboard/TelegramSectionLinks.h"
#include "hosted/client/ErrorCopy.h"
#include "hosted/records/TelegramConnection.h"
#include "hosted/records/TelegramPairing.h"
#include "hosted/store/TelegramCalls.h"

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoroTask>

#include <cstdint>
#include <exception>
#include <optional>

namespace veltrune {

class IdentityHolder;
class SetupStore;
class VTIconTile;
class VTSpinner;
class VTStatusPill;
class VTText;

// The "Telegram" section of the devices page: whether the user's Telegram account is linked to
// the service's bot, linking one (create a link, open the bot and press Start, approve the
// account that took the link after comparing a code) and disconnecting it.
//
// Unlike other screens it keeps hosted records of its own, loaded and polled through the store's
// Telegram pass-through, and its own busy flag and error; all of it belongs to the view and
// starts empty ("Checking Telegram…") each time one is made.
//
// Actions run to their end even when the view goes away first; what they learn afterwards is
// dropped. The poll is tied to the view and keyed by the shown pairing's id. Every action bumps
// a generation, and a poll pass that began before the latest action keeps nothing it learns, so
// a late answer can never bring back a pairing an action has cleared.
class TelegramSection : public QWidget {
    Q_OBJECT

public:
    explicit TelegramSection(SetupStore& store, QWidget* parent = nullptr);
    // `shortLinkHost`: Telegram's public short-link host, the one host whose addresses it opens.
    TelegramSection(SetupStore& store, QString shortLinkHost, QWidget* parent = nullptr);
    // With the calls going through `send` in place of the store's pass-through (tests).
    TelegramSection(SetupStore& store, TelegramCalls::PassThrough send, QString shortLinkHost,
                    QWidget* parent = nullptr);
    ~TelegramSection() override;

    // The view's state, for tests and diagnostics.
    const std::optional<TelegramConnection>& connection() const { return m_connection; }
    const std::optional<TelegramPairing>& pairing() const { return m_pairing; }
    bool busy() const { return m_busy; }
    const std::optional<ErrorCopy>& failure() const { return m_failure; }
    bool confirmsDisconnect() const { return m_confirmsDisconnect; }
    std::uint64_t generation() const { return m_generation; }

private:
    enum class Operation { refresh, connect, approve, reject, disconnect };

    void sync();
    void syncContent();
    // Each button of the content keeps the focus while it stays, and hands it to the first control
    // of the content that replaces it (the Telegram steps after "Connect Telegram"), announcing
    // that content's first line.
    void leadThroughContent();
    void syncFailure();
    void syncPoll();

    // A user action: nothing while one runs; otherwise busy, no error, a new generation, and the
    // operation started in a task that is not tied to the view.
    void run(Operation operation);
    void askToDisconnect();
    void open(const QUrl& url);

    // The operation of an action, to its end; afterwards it touches the view only if it lives.
    static QCoro::Task<void> perform(QPointer<TelegramSection> self, Operation operation,
                                     TelegramCalls::PassThrough send, std::uint64_t generation);
    // Loads the link state and the shown pairing. Results are kept only while the view lives,
    // `generation` is current and `stop` has not fired; true when they were kept (or the store
    // is signed out and nothing was asked).
    static QCoro::Task<bool> refresh(QPointer<TelegramSection> self, TelegramCalls::PassThrough send,
                                     std::uint64_t generation, CancelToken stop);
    // The poll: a refresh unless an action runs, then a pause of 2 s with a pairing shown, else
    // 30 s, until `stop` fires or the view goes.
    static QCoro::Task<void> poll(QPointer<TelegramSection> self, CancelToken stop);
    static bool current(const QPointer<TelegramSection>& self, std::uint64_t generation,
                        const CancelToken& stop);

    void setFailure(std::exception_ptr error);

    SetupStore& m_store;
    QString m_shortLinkHost;
    TelegramCalls::PassThrough m_send;

    std::optional<TelegramConnection> m_connection;
    std::optional<TelegramPairing> m_pairing;
    bool m_busy = false;
    std::optional<ErrorCopy> m_failure;
    QDateTime m_failureAt;
    bool m_confirmsDisconnect = false;
    std::uint64_t m_generation = 0;
    // Bumped whenever a failure is set, so the error card is rebuilt for each.
    std::uint64_t m_failureSerial = 0;

    QWidget* m_body;
    VTIconTile* m_icon;
    VTSpinner* m_spinner;
    VTStatusPill* m_connectedPill;
    IdentityHolder* m_content;
    IdentityHolder* m_errorCard;
    // The content whose buttons lead the focus on (leadThroughContent()).
    QPointer<QWidget> m_ledContent;
    KeyedViewTask m_poll;
};

} // namespace veltrune
