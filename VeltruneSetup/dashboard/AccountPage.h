#pragma once

#include "VeltruneSetup/components/VTPage.h"
#include "VeltruneSetup/components/ViewTasks.h"

#include <QPointer>

#include <array>

namespace veltrune {

class VTErrorSlot;
class SetupStore;
class VTButton;
class VTIconTile;
class VTRow;
class VTSkeleton;
class VTSpinner;
class VTStatusPill;
class VTText;
class ViewLifecycle;

// The Account page: who is signed in, the account's security summary (loaded each time the page
// comes on screen), "Add a passkey" where passkeys work, and "Sign out…" with its confirmation.
class AccountPage : public VTPage {
    Q_OBJECT
public:
    explicit AccountPage(SetupStore& store, QWidget* parent = nullptr);
    ~AccountPage() override;

    void sync();

    static constexpr std::size_t securityRowSlots = 5;

    VTText* avatarText() const { return m_initial; }
    VTText* nameText() const { return m_name; }
    QWidget* emailText() const { return m_email; }
    VTSkeleton* securitySkeleton() const { return m_skeleton; }
    VTErrorSlot* securityError() const { return m_securityError; }
    VTErrorSlot* accountError() const { return m_accountError; }
    // The security rows shown, top to bottom.
    QList<VTRow*> securityRows() const;
    VTButton* addPasskeyButton() const { return m_addPasskey; }
    VTButton* signOutButton() const { return m_signOut; }

private:
    struct RowSlot {
        VTRow* row = nullptr;
        VTIconTile* icon = nullptr;
        VTStatusPill* pill = nullptr;
        VTText* text = nullptr;
        QWidget* passkeyAction = nullptr;
    };

    QWidget* buildUserCard();
    QWidget* buildSecuritySection();
    QWidget* buildSignOutSection();
    void startLoading();
    QCoro::Task<void> load(QPointer<AccountPage> self, CancelToken stop);
    void confirmSignOut();

    SetupStore& m_store;
    ViewTasks m_tasks;
    ViewLifecycle* m_lifecycle;
    VTText* m_initial;
    VTText* m_name;
    QWidget* m_email;
    // The user card's one accessibility element (the avatar and the two texts).
    QWidget* m_userCardElement = nullptr;
    QWidget* m_rowsBox;
    std::array<RowSlot, securityRowSlots> m_rows{};
    VTSpinner* m_passkeySpinner;
    VTButton* m_addPasskey;
    VTSkeleton* m_skeleton;
    VTErrorSlot* m_securityError;
    VTSpinner* m_signOutSpinner;
    VTButton* m_signOut;
    VTErrorSlot* m_accountError;
};

} // namespace veltrune
