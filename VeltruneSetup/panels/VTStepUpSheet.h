#pragma once

#include "VeltruneSetup/panels/StepUpFactors.h"

#include "hosted/store/StepUpPrompt.h"

#include <QWidget>

#include <optional>
#include <vector>

class QBoxLayout;
class QVBoxLayout;

namespace veltrune {

class SetupStore;
class VTButton;
class VTCodeField;
class VTField;
class VTText;

// "Confirm it's you": the content of the step-up sheet for one pending request. It offers the
// ways this Mac can use, in the service's order (the first one open or focused at once, unless
// it is the passkey), hands one proof to the store and never waits for the outcome: the store's
// changes to the prompt reach it through setPrompt(), and the host closes it when the prompt
// goes. It keeps only what is being typed and which way is open; the password is cleared as it
// is sent, and the codes typed are never logged.
class VTStepUpSheet : public QWidget {
    Q_OBJECT
public:
    using Factor = StepUpFactor;

    VTStepUpSheet(SetupStore& store, StepUpPrompt prompt, QWidget* parent = nullptr);

    // The same request, changed by the store (busy flag, error, a fresh challenge): updated in
    // place, keeping what is typed and which way is open.
    void setPrompt(StepUpPrompt prompt);
    const StepUpPrompt& prompt() const { return m_prompt; }

    std::vector<Factor> factors() const { return stepUpFactors(m_prompt); }
    // The collapsible way that is open (authenticator code or recovery code).
    std::optional<Factor> expanded() const { return m_expanded; }

    VTCodeField* codeField() const { return m_codeField; }
    VTField* recoveryField() const { return m_recoveryField; }
    VTField* passwordField() const { return m_passwordField; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void sync();
    void placeWays(const std::vector<Factor>& factors);
    void setCodeLength(int length);
    void expand(Factor factor);
    void focusWay(Factor factor);
    void submitCode(const QString& code);
    void submitRecovery();
    void submitPassword();
    QWidget* boxFor(Factor factor) const;

    SetupStore& m_store;
    StepUpPrompt m_prompt;
    std::optional<Factor> m_expanded;
    std::optional<Factor> m_initialFocus;
    bool m_appeared = false;
    bool m_errorShown = false;
    std::optional<QString> m_lastError;
    std::vector<Factor> m_placed;

    VTText* m_purpose;
    QWidget* m_errorLine;
    VTText* m_errorText;
    QWidget* m_ways;
    QVBoxLayout* m_waysLayout;
    VTButton* m_passkeyButton;
    QWidget* m_totpBox;
    VTButton* m_totpExpander;
    QWidget* m_totpOpen;
    QVBoxLayout* m_totpOpenLayout;
    VTCodeField* m_codeField = nullptr;
    QWidget* m_recoveryBox;
    VTButton* m_recoveryExpander;
    QWidget* m_recoveryOpen;
    VTField* m_recoveryField;
    VTButton* m_recoveryConfirm;
    QWidget* m_passwordBox;
    VTField* m_passwordField;
    VTButton* m_passwordConfirm;
    VTText* m_noWays;
    QWidget* m_checking;
    VTButton* m_cancelButton;
};

} // namespace veltrune
