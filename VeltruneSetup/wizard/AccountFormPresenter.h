#pragma once

#include "hosted/store/AccountMode.h"

#include <QString>

namespace veltrune {

class SetupStore;

// What the account form shows for its mode.
struct AccountFormContent {
    QString title;
    QString subtitle;
    QString primaryTitle;
    bool primaryBusy = false;
    bool primaryEnabled = false;
    // Which field takes the focus when the form appears: the name to create, the e-mail to sign in.
    bool focusesName = false;
    // The create variant's fields and notes, or the sign-in variant's.
    bool showsName = false;
    bool showsPasswordHint = false;
    bool showsTerms = false;
    bool showsSignUpPaused = false;
    bool showsPasskey = false;
    bool showsForgotPassword = false;

    bool operator==(const AccountFormContent&) const = default;
};

// The content for `mode` over the store's readiness, busy marks, sign-up pause and passkeys.
AccountFormContent accountFormContent(AccountMode mode, bool ready, bool busy, bool signUpPaused,
                                      bool passkeysAvailable);
// The same for the store's current mode.
AccountFormContent accountFormContent(const SetupStore& store);

} // namespace veltrune
