#pragma once

#include "hosted/store/SignedOutNotice.h"

#include <QAbstractButton>
#include <QDialog>

namespace veltrune {

class SetupStore;

// Tells the person their session ended and leads back to sign-in. It cannot be dismissed: Escape
// and the close button do nothing; "Sign in" (the default, Return) calls the store's
// signInAgain(), which clears the notice, and the root view then closes the sheet.
class SignedOutSheet : public QDialog {
    Q_OBJECT
public:
    SignedOutSheet(SetupStore& store, SignedOutNotice notice, QWidget* parent);

    const SignedOutNotice& notice() const { return m_notice; }

    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    SetupStore& m_store;
    SignedOutNotice m_notice;
    QAbstractButton* m_signIn = nullptr;
};

} // namespace veltrune
