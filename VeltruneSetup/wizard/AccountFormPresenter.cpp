/*
 * Decides what the account form shows from the account mode and a few flags. The first overload is
 * a pure mapping that is easy to test and to compare with ==. The second reads those flags from
 * SetupStore, choosing the readiness check and busy mark of the mode's own action.
 */
#include "VeltruneSetup/wizard/AccountFormPresenter.h"

#include "hosted/store/SetupStore.h"

namespace veltrune {

AccountFormContent accountFormContent(AccountMode mode, bool ready, bool busy, bool signUpPaused,
                                      bool passkeysAvailable) {
    AccountFormContent content;
    content.primaryBusy = busy;
    content.primaryEnabled = ready;
    // Create mode shows the name, password hint and terms, and the paused notice only while
    // sign-up is paused.
    if (mode == AccountMode::create) {
        content.title = QStringLiteral("Create your account");
        content.subtitle = QStringLiteral("One account for this Mac, your phone and the web.");
        content.primaryTitle = QStringLiteral("Create account");
        content.focusesName = true;
        content.showsName = true;
        content.showsPasswordHint = true;
        content.showsTerms = true;
        content.showsSignUpPaused = signUpPaused;
    } else {
        content.title = QStringLiteral("Welcome back");
        content.subtitle = QStringLiteral("Sign in to connect this Mac to your account.");
        content.primaryTitle = QStringLiteral("Sign in");
        content.showsPasskey = passkeysAvailable;
        content.showsForgotPassword = true;
    }
    return content;
}

AccountFormContent accountFormContent(const SetupStore& store) {
    const AccountMode mode = store.accountMode();
    // For example, in create mode primaryBusy follows isBusy(createAccount) and primaryEnabled
    // follows createAccountReady(); a running passkey sign-in never marks the primary button busy.
    if (mode == AccountMode::create) {
        return accountFormContent(mode, store.createAccountReady(),
                                  store.isBusy(StoreActivity::createAccount), store.signUpPaused(),
                                  store.passkeysAvailable());
    }
    return accountFormContent(mode, store.signInReady(), store.isBusy(StoreActivity::signIn),
                              store.signUpPaused(), store.passkeysAvailable());
}

} // namespace veltrune
