/*
 * Shows the signed-in account's link with the Telegram bot. The content is chosen from the last
 * loaded connection, the pairing in progress and whether a failure is held, with an error card and
 * a retry below it. User actions go through run(), which marks the section busy, bumps
 * m_generation and launches perform(). A background poll started by syncPoll() refreshes the state
 * with a pause that depends on whether a pairing is shown. Results are written back only while
 * current() holds, so a poll pass that an action overtook is dropped. Every state change ends in
 * sync(), which re-derives what is visible.
 */
#include "VeltruneSetup/dashboard/TelegramSection.h"

#include "VeltruneSetup/components/AlertPresenter.h"
#include "VeltruneSetup/components/AppTheme.h"
#include "VeltruneSetup/components/FocusKeeper.h"
#include "VeltruneSetup/components/IdentityHolder.h"
#include "VeltruneSetup/components/VTAnnounce.h"
#include "VeltruneSetup/components/VTIconTile.h"
#include "VeltruneSetup/components/VTInlineError.h"
#include "VeltruneSetup/components/VTSpinner.h"
#include "VeltruneSetup/components/VTStatusPill.h"
#include "VeltruneSetup/components/VTText.h"
#include "VeltruneSetup/dashboard/TelegramSectionContent.h"
#include "VeltruneSetup/dashboard/TelegramSectionViews.h"
#include "hosted/client/HostedError.h"
#include "hosted/store/SetupStore.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>
#include <QVBoxLayout>

namespace veltrune {

namespace {

const VTStatusValue& connectedStatus() {
    // The function-local static is built once and shared by every section.
    static const VTStatusValue status(QStringLiteral("Connected"), VTRole::success,
                                      QStringLiteral("checkmark.circle"));
    return status;
}

QString optionalText(const std::optional<QString>& text) {
    // The "+" and "-" markers keep an absent username apart from any present one, the empty string
    // included.
    return text ? QStringLiteral("+") + *text : QStringLiteral("-");
}

QString identityKey(const std::optional<TelegramIdentity>& identity) {
    if (!identity) {
        return QStringLiteral("-");
    }
    // Separators keep fields from running together. Id "1" with name "23" thus differs from id
    // "12" with name "3".
    return identity->id + QChar(u'\u001f') + identity->name + QChar(u'\u001f') +
           optionalText(identity->username);
}

// What the content shown says first (its step, its state), and the account a claimed link
// names: spoken when it takes the focus.
QString headline(const IdentityHolder* holder) {
    const QWidget* content = holder ? holder->current() : nullptr;
    // The first VTText found under the content is taken as its step or state line.
    const VTText* first = content ? content->findChild<VTText*>() : nullptr;
    QString said = first ? first->text() : QString();
    if (const auto* account = content ? content->findChild<QLabel*>(QStringLiteral("claimedAccountLine")) : nullptr) {
        said += QLatin1Char(' ') + account->text();
    }
    return said;
}

} // namespace

TelegramSection::TelegramSection(SetupStore& store, QWidget* parent)
    : TelegramSection(store, TelegramSectionLinks::defaultShortLinkHost, parent) {}

TelegramSection::TelegramSection(SetupStore& store, QString shortLinkHost, QWidget* parent)
    : TelegramSection(store, TelegramCalls::through(&store), std::move(shortLinkHost), parent) {}

// Every constructor ends here. send is the channel for all Telegram calls; it is kept for
// perform() and copied by each poll pass.
TelegramSection::TelegramSection(SetupStore& store, TelegramCalls::PassThrough send, QString shortLinkHost,
                                 QWidget* parent)
    : QWidget(parent), m_store(store), m_shortLinkHost(std::move(shortLinkHost)), m_send(std::move(send)) {
    setObjectName(QStringLiteral("telegramSection"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_body = new QWidget;
    outer->addWidget(m_body);
    // Given more room than it needs, the section keeps to the top.
    outer->addStretch(1);
    auto* stack = new QVBoxLayout(m_body);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(12);

    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    m_icon = new VTIconTile(QStringLiteral("paperplane"), VTRole::info);
    header->addWidget(m_icon, 0, Qt::AlignTop);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(new VTText(QStringLiteral("Veltrune in Telegram"), TextStyle::headline));
    auto* subtitle = new VTText(QStringLiteral("Your computers, providers and chats, one conversation away."),
                                TextStyle::subheadline);
    subtitle->setColor(AppTheme::muted());
    titles->addWidget(subtitle);
    header->addLayout(titles, 1);
    m_spinner = new VTSpinner(VTSpinner::Size::small);
    m_spinner->setObjectName(QStringLiteral("telegramBusySpinner"));
    m_spinner->setAccessibleName(QStringLiteral("Working"));
    header->addWidget(m_spinner, 0, Qt::AlignTop);
    m_connectedPill = new VTStatusPill(connectedStatus(), true);
    m_connectedPill->setObjectName(QStringLiteral("telegramConnectedPill"));
    header->addWidget(m_connectedPill, 0, Qt::AlignTop);
    stack->addLayout(header);

    m_content = new IdentityHolder;
    m_content->setObjectName(QStringLiteral("telegramContent"));
    stack->addWidget(m_content);
    m_errorCard = new IdentityHolder;
    m_errorCard->setObjectName(QStringLiteral("telegramErrorCard"));
    stack->addWidget(m_errorCard);

    // This first sync() also starts the poll, through syncPoll().
    sync();
}

TelegramSection::~TelegramSection() = default;

void TelegramSection::sync() {
    // Disabling the body blocks every control inside it while an action runs, alongside run()'s
    // own busy check.
    m_body->setEnabled(!m_busy);
    m_spinner->setVisible(m_busy);
    m_connectedPill->setVisible(TelegramSectionContent::connected(m_connection));
    syncContent();
    syncFailure();
    // The poll comes last because its key follows m_pairing as the steps above leave it.
    syncPoll();
}

void TelegramSection::syncContent() {
    // Buttons reach the section a turn later: the content they belong to may be rebuilt by
    // what they start.
    const QPointer<TelegramSection> self(this);
    TelegramSectionCallbacks callbacks{
        .connect =
            [self] {
                QMetaObject::invokeMethod(
                    self, [self] { self->run(Operation::connect); }, Qt::QueuedConnection);
            },
        .decide =
            [self](bool approve) {
                QMetaObject::invokeMethod(
                    self, [self, approve] { self->run(approve ? Operation::approve : Operation::reject); },
                    Qt::QueuedConnection);
            },
        .askToDisconnect =
            [self] {
                QMetaObject::invokeMethod(
                    self, [self] { self->askToDisconnect(); }, Qt::QueuedConnection);
            },
        .open =
            [self](const QUrl& url) {
                // Opening a link changes no content, so it runs at once. The pointer test covers a
                // section that is already gone.
                if (self)
                    self->open(url);
            },
    };

    // The keyboard on content that the service's news replaces (a link claimed): the focus goes
    // into what replaces it, and what that says is spoken.
    QWidget* before = m_content->current();
    const QWidget* focus = window()->focusWidget();
    // The focus is read before the switch because the content holding it may be replaced below.
    const bool focusInContent = before && focus && before->isAncestorOf(focus);
    const QChar separator(u'\u001e');
    switch (TelegramSectionContent::content(m_connection, m_pairing, m_failure.has_value())) {
    case TelegramContent::connected: {
        const auto& linked = *m_connection->connection;
        const auto link = TelegramSectionLinks::botLink(m_connection->botUsername, m_shortLinkHost);
        // The key is built from every field the connected row is made from. Any change there gives
        // hold() a new key.
        const QString key = QStringLiteral("connected") + separator + identityKey(linked.identity) +
                            separator + (link ? link->toString() : QString());
        m_content->hold(key, [&] { return TelegramSectionViews::connectedRow(linked, link, callbacks); });
        break;
    }
    case TelegramContent::pairing: {
        const TelegramPairing& shown = *m_pairing;
        const auto link = TelegramSectionLinks::pairingLink(shown.url, m_shortLinkHost);
        // Every pairing field shown goes into the key. A pairing that gains an identity or changes
        // state therefore gives a new key.
        const QString key = QStringLiteral("pairing") + separator + shown.id + separator + shown.state +
                            separator + shown.expiresAt + separator + shown.verification + separator +
                            identityKey(shown.identity) + separator + (link ? link->toString() : QString());
        m_content->hold(key, [&] { return TelegramSectionViews::pairing(shown, link, callbacks); });
        break;
    }
    case TelegramContent::notConnected:
        m_content->hold(QStringLiteral("notConnected"),
                        [&] { return TelegramSectionViews::notConnectedRow(callbacks); });
        break;
    case TelegramContent::nothing:
        // With nothing to show, the holder is emptied and hidden by the visibility line below.
        m_content->clear();
        break;
    case TelegramContent::checking:
        m_content->hold(QStringLiteral("checking"), [] { return TelegramSectionViews::checking(); });
        break;
    case TelegramContent::unavailable:
        m_content->hold(QStringLiteral("unavailable"), [] { return TelegramSectionViews::unavailable(); });
        break;
    }
    m_content->setVisible(m_content->current() != nullptr);
    leadThroughContent();
    // The focus is moved only when the keyboard was inside content that has just been replaced.
    // Otherwise the user's focus is left where it is.
    if (focusInContent && m_content->current() != before) {
        // A claimed link: the account to approve is spoken and the focus waits on "This isn't
        // me", so that a Space or Return typed ahead grants nothing.
        QWidget* first = m_content->current()->findChild<QWidget*>(QStringLiteral("rejectButton"));
        if (!first) first = FocusKeeper::firstControlIn(m_content->current());
        if (first) {
            first->setFocus(Qt::OtherFocusReason);
            const QString said = headline(m_content);
            if (!said.isEmpty()) VTAnnounce::post(said, AnnouncementPriority::medium);
        }
    }
}

void TelegramSection::leadThroughContent() {
    QWidget* content = m_content->current();
    // Each content widget gets its buttons led once; a kept widget is skipped.
    if (!content || content == m_ledContent) {
        return;
    }
    m_ledContent = content;
    const QPointer<IdentityHolder> holder(m_content);
    for (QAbstractButton* button : content->findChildren<QAbstractButton*>()) {
        const QPointer<QAbstractButton> self(button);
        FocusKeeper::lead(
            button, this,
            [self, holder]() -> QWidget* {
                // While the button still shows and is enabled, the focus stays on it. Otherwise it
                // goes to the first control of whatever content is current now, or nowhere.
                if (self && self->isVisible() && self->isEnabled()) return self.data();
                return holder && holder->current() ? FocusKeeper::firstControlIn(holder->current()) : nullptr;
            },
            [holder]() -> QString { return headline(holder); });
    }
}

void TelegramSection::syncFailure() {
    if (!m_failure) {
        m_errorCard->clear();
        m_errorCard->setVisible(false);
        return;
    }
    const QPointer<TelegramSection> self(this);
    // The card is keyed by the serial, so each new failure builds a fresh card with its own time,
    // even with the same text. Syncs without a new failure keep the existing card.
    m_errorCard->hold(QString::number(m_failureSerial), [&] {
        auto* card = new VTInlineError(
            *m_failure, std::nullopt,
            [self] {
                QMetaObject::invokeMethod(
                    self, [self] { self->run(Operation::refresh); }, Qt::QueuedConnection);
            },
            m_failureAt);
        card->setObjectName(QStringLiteral("telegramInlineError"));
        return card;
    });
    m_errorCard->setVisible(true);
}

void TelegramSection::syncPoll() {
    // The key follows the pairing shown. For example, "pairing:" plus an id becomes "none" once
    // that pairing is approved and cleared.
    const QString key = m_pairing ? QStringLiteral("pairing:") + m_pairing->id : QStringLiteral("none");
    const QPointer<TelegramSection> self(this);
    m_poll.run(key, "Telegram poll", [self](CancelToken stop) { return poll(self, std::move(stop)); });
}

void TelegramSection::run(Operation operation) {
    // An action asked for while one runs is dropped, not queued.
    if (m_busy) {
        return;
    }
    m_busy = true;
    m_failure.reset();
    // The new generation makes every poll pass already in flight fail current() and keep nothing.
    ++m_generation;
    sync();
    launchTask(perform(QPointer<TelegramSection>(this), operation, m_send, m_generation), "Telegram action");
}

void TelegramSection::askToDisconnect() {
    // The flag keeps a second alert from opening while one is up.
    if (m_confirmsDisconnect || m_busy) {
        return;
    }
    m_confirmsDisconnect = true;
    Alert alert{
        .message = QStringLiteral("Disconnect Telegram?"),
        .informativeText = QStringLiteral("It stops being able to reach your computers and chats. Messages "
                                          "already in Telegram stay there."),
        .buttons = {AlertButton{QStringLiteral("Cancel"), AlertButton::Role::cancel},
                    AlertButton{QStringLiteral("Disconnect"), AlertButton::Role::destructive}},
        .style = Alert::Style::warning,
    };
    const QPointer<TelegramSection> self(this);
    AlertPresenter::current().present(this, alert, [self](int choice) {
        if (!self) {
            return;
        }
        self->m_confirmsDisconnect = false;
        // Choice 1 is "Disconnect", the second of the alert's buttons. "Cancel" and any other
        // choice only clear the flag.
        if (choice == 1) {
            self->run(Operation::disconnect);
        }
    });
}

void TelegramSection::open(const QUrl& url) {
    // Only addresses that passed TelegramSectionLinks get here.
    m_store.env().openURL(url);
}

bool TelegramSection::current(const QPointer<TelegramSection>& self, std::uint64_t generation,
                              const CancelToken& stop) {
    // The section must still exist, no later action may have started, and this pass must not be
    // cancelled.
    return self && self->m_generation == generation && !stop.isCancelled();
}

void TelegramSection::setFailure(std::exception_ptr error) {
    m_failure = HostedError::from(error).copy(SetupStore::computerName);
    // The time is kept for the inline error card that syncFailure() builds.
    m_failureAt = m_store.env().now();
    ++m_failureSerial;
}

QCoro::Task<bool> TelegramSection::refresh(QPointer<TelegramSection> self, TelegramCalls::PassThrough send,
                                           std::uint64_t generation, CancelToken stop) {
    // When signed out, nothing is loaded, and the result only says whether the pass is still
    // current.
    if (!current(self, generation, stop) || !self->m_store.signedIn()) {
        co_return current(self, generation, stop);
    }
    const TelegramConnection state = co_await TelegramCalls::loadLinkState(send);
    if (!current(self, generation, stop)) {
        co_return false;
    }
    self->m_connection = state;
    // A live connection replaces any pairing in progress.
    if (state.connection) {
        self->m_pairing.reset();
        self->sync();
        co_return true;
    }
    if (!self->m_pairing) {
        self->sync();
        co_return true;
    }
    const QString pairingId = self->m_pairing->id;
    // sync() runs before the pairing request, so the new connection state shows while the pairing
    // loads.
    self->sync();
    const TelegramPairing loaded = co_await TelegramCalls::loadPairing(send, pairingId);
    if (!current(self, generation, stop)) {
        co_return false;
    }
    self->m_pairing = loaded;
    self->sync();
    co_return true;
}

QCoro::Task<void> TelegramSection::perform(QPointer<TelegramSection> self, Operation operation,
                                           TelegramCalls::PassThrough send, std::uint64_t generation) {
    // Actions use a token that is never cancelled. Only the section and generation tests in
    // refresh() stop them from applying.
    const CancelToken never;
    try {
        switch (operation) {
        case Operation::refresh:
            co_await refresh(self, send, generation, never);
            break;
        case Operation::connect: {
            const TelegramPairing created = co_await TelegramCalls::createPairing(send);
            // The created pairing is stored as long as the section exists, with no generation
            // test.
            if (self) {
                self->m_pairing = created;
                self->sync();
            }
            break;
        }
        case Operation::approve:
        case Operation::reject: {
            if (!self || !self->m_pairing) {
                break;
            }
            co_await TelegramCalls::decidePairing(send, self->m_pairing->id, operation == Operation::approve);
            if (!self) {
                break;
            }
            // The decided pairing is cleared at once, before the refresh loads the state that
            // follows.
            self->m_pairing.reset();
            self->sync();
            co_await refresh(self, send, generation, never);
            break;
        }
        case Operation::disconnect: {
            co_await TelegramCalls::disconnect(send);
            if (!self) {
                break;
            }
            self->m_pairing.reset();
            self->sync();
            co_await refresh(self, send, generation, never);
            break;
        }
        }
    } catch (...) {
        const HostedError error = HostedError::from(std::current_exception());
        // A cancelled request leaves no failure to show.
        if (self && !error.is<HostedError::Cancelled>()) {
            self->setFailure(std::current_exception());
        }
    }
    // Busy is cleared after success and failure alike, so the controls come back either way.
    if (self) {
        self->m_busy = false;
        self->sync();
    }
}

QCoro::Task<void> TelegramSection::poll(QPointer<TelegramSection> self, CancelToken stop) {
    while (self && !stop.isCancelled()) {
        // While an action runs, the pass skips its refresh but keeps looping, so polling resumes
        // afterwards.
        if (!self->m_busy) {
            const std::uint64_t generation = self->m_generation;
            // The generation and send are copied at the start, so every later test compares
            // against the state when this pass began.
            const TelegramCalls::PassThrough send = self->m_send;
            try {
                // A current, successful pass clears any failure shown.
                if (co_await refresh(self, send, generation, stop) && current(self, generation, stop)) {
                    self->m_failure.reset();
                    self->sync();
                }
            } catch (...) {
                // A pass that was stopped, or that an action overtook, keeps nothing, its error
                // included; a cancelled request is not an error to show.
                const HostedError error = HostedError::from(std::current_exception());
                // pollShowsFailure decides from whether a connection and a pairing are known.
                if (current(self, generation, stop) && !error.is<HostedError::Cancelled>() &&
                    TelegramSectionContent::pollShowsFailure(self->m_connection.has_value(),
                                                             self->m_pairing.has_value())) {
                    self->setFailure(std::current_exception());
                    self->sync();
                }
            }
        }
        if (!self || stop.isCancelled()) {
            co_return;
        }
        const double pause = TelegramSectionContent::pollPause(self->m_pairing.has_value());
        // The sleep comes from the store's environment and takes the stop token, so a cancelled
        // poll wakes early.
        const auto sleep = self->m_store.env().sleep;
        try {
            co_await sleep(pause, stop);
        } catch (...) {
            co_return;
        }
    }
}

} // namespace veltrune
