#pragma once

#include "VeltruneSetup/components/VTButton.h"

namespace veltrune {

// A button that copies its copy text to the clipboard and confirms with "Copied" (a checkmark, and the
// announcement "Copied") for 2 seconds after each press; each press's own reset fires, so a second
// press within 2 seconds returns to the title when the first one's time is up. The copied text is
// marked sensitive for clipboard managers and cleared from the clipboard 60 seconds later if the
// clipboard still holds exactly it.
class VTCopyButton : public VTButton {
    Q_OBJECT
public:
    VTCopyButton(const QString& text, const QString& title, bool prominent = false,
                 QWidget* parent = nullptr);

    // What a press copies. (QAbstractButton::setText is neither: it only repaints the label
    // until the next confirmation; change the title with setTitle.)
    void setCopyText(const QString& text) { m_copyText = text; }
    QString copyText() const { return m_copyText; }
    // The title shown while not confirming; during a confirmation it shows once "Copied" ends.
    void setTitle(const QString& title) override;
    QString restingTitle() const { return m_title; }
    bool isConfirming() const { return m_copied; }

    static constexpr double confirmationSeconds = 2.0;
    static constexpr double clipboardLifetimeSeconds = 60.0;

private:
    void copy();
    void syncLabel();

    QString m_copyText;
    QString m_title;
    bool m_copied = false;
};

} // namespace veltrune
