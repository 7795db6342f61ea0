/*
 * Builds the account page: a user card with an avatar, name and e-mail, a security section of
 * fixed row slots filled from the store's summary, and a sign-out section with a confirmation. The
 * constructor builds every widget once. sync() runs on each store change and only updates texts,
 * visibility and states, guarding most setters so an unchanged value leaves the widget alone. A
 * ViewLifecycle starts the security load whenever the page appears and stops the page's tasks when
 * it leaves. Store actions start through launchTask(), and their results come back only through
 * the store, which sync() reads again.
 */
#include "VeltruneSetup/dashboard/AccountPage.h"

#include "VeltruneSetup/components/AlertPresenter.h"
#include "VeltruneSetup/components/AppTheme.h"
#include "VeltruneSetup/components/VTAccessibility.h"
#include "VeltruneSetup/components/VTButton.h"
#include "VeltruneSetup/components/VTCard.h"
#include "VeltruneSetup/components/VTErrorSlot.h"
#include "VeltruneSetup/components/VTIconTile.h"
#include "VeltruneSetup/components/VTRow.h"
#include "VeltruneSetup/components/VTSection.h"
#include "VeltruneSetup/components/VTSkeleton.h"
#include "VeltruneSetup/components/VTSpinner.h"
#include "VeltruneSetup/components/VTStatusPill.h"
#include "VeltruneSetup/components/VTText.h"
#include "VeltruneSetup/components/ViewLifecycle.h"
#include "VeltruneSetup/dashboard/AccountPresenter.h"
#include "VeltruneSetup/dashboard/DashboardParts.h"

#include "hosted/store/SetupStore.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

namespace veltrune {

namespace {

// The avatar: the initial on a circle shaded from the accent to the deep accent.
class Avatar : public QWidget {
public:
    explicit Avatar(VTText* initial) {
        // A fixed square, so the full-rect ellipse in paintEvent is a circle.
        setFixedSize(56, 56);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        // The initial's text widget becomes a child of the avatar through this layout.
        layout->addWidget(initial, 0, Qt::AlignCenter);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A diagonal gradient. The colours are resolved at each paint, so they follow the
        // appearance.
        QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
        gradient.setColorAt(0, AppTheme::accent().resolved());
        gradient.setColorAt(1, AppTheme::accentDeep().resolved());
        painter.setPen(Qt::NoPen);
        painter.setBrush(gradient);
        painter.drawEllipse(QRectF(rect()));
    }
};

} // namespace

AccountPage::AccountPage(SetupStore& store, QWidget* parent)
    : VTPage(QStringLiteral("Account"), QString(), parent), m_store(store) {
    setObjectName(QStringLiteral("accountPage"));
    addWidget(buildUserCard());
    addWidget(buildSecuritySection());
    addWidget(buildSignOutSection());
    m_accountError = new VTErrorSlot;
    m_accountError->setObjectName(QStringLiteral("accountError"));
    addWidget(m_accountError);
    // Appearing starts the security load; leaving cancels the page's tasks.
    m_lifecycle = new ViewLifecycle(this, [this] { startLoading(); }, [this] { m_tasks.stop(); });
    connect(&m_store, &SetupStore::changed, this, &AccountPage::sync);
    // Fills the widgets from the store as it stands now; later changes arrive through the
    // connection above.
    sync();
}

AccountPage::~AccountPage() = default;

QWidget* AccountPage::buildUserCard() {
    auto* card = new VTCard(16);
    card->setObjectName(QStringLiteral("userCard"));
    auto* content = new QWidget;
    content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    m_initial = new VTText(QString(), TextStyle::title);
    m_initial->setStyle(TextStyle::title, FontWeight::semibold);
    m_initial->setColor(ThemeColor(QColor(Qt::white)));
    m_initial->setWrap(false);
    m_initial->setObjectName(QStringLiteral("avatarInitial"));
    auto* avatar = new Avatar(m_initial);
    avatar->setAccessibleName(QString());
    // The avatar is left out for assistive technology, because the card element speaks the name.
    hideFromAccessibility(avatar);
    row->addWidget(avatar, 0, Qt::AlignVCenter);
    auto* texts = new QWidget;
    auto* column = new QVBoxLayout(texts);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    m_name = new VTText(QString(), TextStyle::title2);
    m_name->setStyle(TextStyle::title2, FontWeight::semibold);
    m_name->setObjectName(QStringLiteral("userNameText"));
    auto* email = new QLabel;
    email->setObjectName(QStringLiteral("userEmailText"));
    // The e-mail can be selected with the mouse. Its colour is set through the palette in sync().
    email->setTextInteractionFlags(Qt::TextSelectableByMouse);
    email->setFont(vtFont(TextStyle::body));
    m_email = email;
    column->addWidget(m_name);
    column->addWidget(email);
    row->addWidget(texts, 1, Qt::AlignVCenter);
    card->addWidget(content);
    // One element that speaks the name and the e-mail address (the avatar is decoration).
    m_userCardElement = content;
    // One element for the whole card; sync() keeps its spoken name.
    makeAccessibilityElement(content, QAccessible::StaticText);
    return card;
}

QWidget* AccountPage::buildSecuritySection() {
    auto* section = new VTSection(
        QStringLiteral("Security"),
        QStringLiteral("Manage two-step verification, recovery codes and connected apps in Veltrune on your phone: "
                       "Settings → Security."));
    section->setObjectName(QStringLiteral("securitySection"));
    m_rowsBox = new QWidget;
    m_rowsBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* rows = new QVBoxLayout(m_rowsBox);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    m_passkeySpinner = smallSpinner(QStringLiteral("passkeySpinner"));
    m_addPasskey = new VTButton(QStringLiteral("Add a passkey"));
    m_addPasskey->setObjectName(QStringLiteral("addPasskeyButton"));
    // Every slot gets every trailing kind (pill, text). sync() shows only the one its row needs.
    for (RowSlot& slot : m_rows) {
        QHBoxLayout* box = nullptr;
        QWidget* trailing = controlStack(8, &box);
        slot.icon = new VTIconTile(QString(), VTRole::neutral);
        slot.pill = new VTStatusPill(VTStatusValue::unknown(), true);
        slot.text = new VTText(QString(), TextStyle::body);
        // Not monospaced at first; sync() switches it on for the recovery-code row.
        slot.text->setFontSpec(FontSpec{TextStyle::body, FontWeight::regular, true});
        slot.text->setColor(AppTheme::muted());
        // A single line, cut with "…" when too narrow.
        slot.text->setWrap(false);
        box->addWidget(slot.pill, 0, Qt::AlignVCenter);
        box->addWidget(slot.text, 0, Qt::AlignVCenter);
        slot.row = new VTRow(QString(), std::nullopt, std::nullopt, false, slot.icon, trailing);
        rows->addWidget(slot.row);
    }
    // The passkeys row (the second) holds the passkey action.
    auto* passkeyAction = new QWidget;
    auto* actionBox = new QHBoxLayout(passkeyAction);
    actionBox->setContentsMargins(0, 0, 0, 0);
    actionBox->addWidget(m_passkeySpinner);
    actionBox->addWidget(m_addPasskey);
    // Uses index 1, so m_rows must have at least two slots. Only this slot gets a passkeyAction.
    m_rows[1].row->trailing()->layout()->addWidget(passkeyAction);
    m_rows[1].passkeyAction = passkeyAction;
    section->addWidget(m_rowsBox);

    m_skeleton = new VTSkeleton(2, [this] { launchTask(m_store.loadSecurity(), "load the security summary"); });
    m_skeleton->setObjectName(QStringLiteral("securitySkeleton"));
    m_skeleton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    section->addWidget(m_skeleton);
    m_securityError = new VTErrorSlot(QMargins(12, 12, 12, 12));
    m_securityError->setObjectName(QStringLiteral("securityError"));
    section->addWidget(m_securityError);
    // While the add runs, sync() swaps this button for the spinner.
    connect(m_addPasskey, &QAbstractButton::clicked, this, [this] { launchTask(m_store.addPasskey(), "add a passkey"); });
    return section;
}

QWidget* AccountPage::buildSignOutSection() {
    auto* section = new VTSection(QStringLiteral("Sign out"),
                                  QStringLiteral("Signing out also stops sharing this Mac. To keep your account but "
                                                 "stop sharing, use This Mac → Stop sharing."));
    section->setObjectName(QStringLiteral("signOutSection"));
    QHBoxLayout* box = nullptr;
    QWidget* trailing = controlStack(8, &box);
    m_signOutSpinner = smallSpinner(QStringLiteral("signOutSpinner"));
    m_signOut = new VTButton(QStringLiteral("Sign out…"));
    m_signOut->setForegroundColor(AppTheme::statusDanger());
    m_signOut->setObjectName(QStringLiteral("signOutButton"));
    box->addWidget(m_signOutSpinner);
    box->addWidget(m_signOut);
    auto* row = new VTRow(QStringLiteral("Sign out of Veltrune on this Mac"), std::nullopt, std::nullopt, false,
                          new VTIconTile(QStringLiteral("rectangle.portrait.and.arrow.right"), VTRole::danger), trailing);
    section->addWidget(row);
    // A click only opens the confirmation; the sign-out itself starts from its answer.
    connect(m_signOut, &QAbstractButton::clicked, this, &AccountPage::confirmSignOut);
    return section;
}

QList<VTRow*> AccountPage::securityRows() const {
    QList<VTRow*> shown;
    for (const RowSlot& slot : m_rows) {
        // Uses isHidden(), so the rows that sync() shows count even while the page is off screen.
        if (!slot.row->isHidden()) {
            shown << slot.row;
        }
    }
    return shown;
}

void AccountPage::sync() {
    const UserCard card = userCard(m_store.user());
    m_initial->setText(card.initial);
    m_name->setText(card.name);
    // This cast relies on buildUserCard() having stored a QLabel in m_email.
    auto* email = static_cast<QLabel*>(m_email);
    if (email->text() != card.email) {
        email->setText(card.email);
    }
    QPalette colours = email->palette();
    // The muted colour is resolved at each sync. The palette is replaced only when the resolved
    // colour differs.
    if (colours.color(QPalette::WindowText) != AppTheme::muted().resolved()) {
        colours.setColor(QPalette::WindowText, AppTheme::muted().resolved());
        email->setPalette(colours);
    }
    // A name N and an e-mail E speak as "N, E"; an empty e-mail leaves just the name.
    const QString spoken = card.name + (card.email.isEmpty() ? QString() : QStringLiteral(", ") + card.email);
    if (m_userCardElement->accessibleName() != spoken) {
        m_userCardElement->setAccessibleName(spoken);
    }

    const std::optional<AccountSecuritySummary>& security = m_store.security();
    const std::optional<ErrorCopy> error = m_store.error(StoreArea::security);
    const std::vector<SecurityRow> rows =
        security ? veltrune::securityRows(*security, m_store.passkeysAvailable()) : std::vector<SecurityRow>{};
    for (std::size_t index = 0; index < m_rows.size(); ++index) {
        RowSlot& slot = m_rows[index];
        // Slots past the row count are hidden. Rows past the slot count are never shown, because
        // the loop runs over the slots.
        const bool shown = index < rows.size();
        setShown(slot.row, shown);
        if (!shown) {
            continue;
        }
        const SecurityRow& row = rows[index];
        setRowTitle(slot.row, row.title);
        setRowSubtitle(slot.row, row.subtitle, row.subtitleRole);
        if (slot.row->showsDivider() != row.showsDivider) {
            slot.row->setShowsDivider(row.showsDivider);
        }
        setTileSymbol(slot.icon, row.symbol);
        setTileRole(slot.icon, row.symbolRole);
        setShown(slot.pill, row.trailing == SecurityRow::Trailing::pill);
        // The status is set whenever the row has one, even while the pill is hidden.
        if (row.pill) {
            setPillStatus(slot.pill, *row.pill);
        }
        setShown(slot.text, row.trailing == SecurityRow::Trailing::text);
        slot.text->setText(row.text);
        // Only the recovery-code count is set in monospaced digits.
        const bool monospaced = row.key == QStringLiteral("recoveryCodes");
        if (slot.text->fontSpec().monospaced != monospaced) {
            slot.text->setFontSpec(FontSpec{TextStyle::body, FontWeight::regular, monospaced});
        }
        // Only the second slot has the passkey action, so the other slots skip this.
        if (slot.passkeyAction) {
            setShown(slot.passkeyAction, row.trailing == SecurityRow::Trailing::passkeyAction);
        }
    }
    const bool addingPasskey = m_store.isBusy(StoreActivity::passkeyAdd);
    setShown(m_passkeySpinner, addingPasskey);
    setShown(m_addPasskey, !addingPasskey);
    setShown(m_rowsBox, security.has_value());
    // The skeleton shows only while there is neither a summary nor an error. With both a summary
    // and an error, the rows and the error show together.
    setShown(m_skeleton, !security && !error);
    // The error slot's retry starts the same load as the skeleton's callback.
    m_securityError->setError(error, std::nullopt,
                              [this] { launchTask(m_store.loadSecurity(), "load the security summary"); },
                              m_store.env().now());

    const bool signingOut = m_store.isBusy(StoreActivity::signOut);
    setShown(m_signOutSpinner, signingOut);
    setShown(m_signOut, !signingOut);
    // Account errors get no retry: an empty callback.
    m_accountError->setError(m_store.error(StoreArea::account), std::nullopt, {}, m_store.env().now());
}

void AccountPage::startLoading() {
    // Cancels an earlier load's token, so appearing again starts a single fresh load.
    m_tasks.stop();
    m_tasks.start("load the security summary",
                  [self = QPointer(this), this](CancelToken stop) { return load(self, stop); });
}

QCoro::Task<void> AccountPage::load(QPointer<AccountPage> self, CancelToken stop) {
    // Checked before the only await; nothing after it touches the page.
    if (!self || stop.isCancelled()) {
        co_return;
    }
    co_await m_store.loadSecurity();
}

void AccountPage::confirmSignOut() {
    Alert alert;
    alert.message = QStringLiteral("Sign out and stop sharing this Mac?");
    alert.informativeText = QStringLiteral(
        "Work running on it stops. Its chats, and projects that are only on this Mac, leave Veltrune. Your code and "
        "what your coding tools saved stay here; sign in again to see them.");
    alert.style = Alert::Style::warning;
    alert.buttons = {AlertButton{QStringLiteral("Cancel"), AlertButton::Role::cancel, false},
                     AlertButton{QStringLiteral("Sign out"), AlertButton::Role::destructive, false}};
    // The page may be gone when the alert is answered, so the answer is checked through a
    // QPointer. Choice 1 is the second button, "Sign out".
    AlertPresenter::current().present(this, alert, [self = QPointer(this)](int choice) {
        if (self && choice == 1) {
            launchTask(self->m_store.signOut(), "sign out");
        }
    });
}

} // namespace veltrune
