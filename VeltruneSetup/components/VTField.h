#pragma once

#include <QWidget>

#include <optional>

class QLineEdit;

namespace veltrune {

class VTButton;
class VTText;

// What a field holds, handed to the input method (autofill, prediction, on-screen keyboards).
enum class TextContentType { username, password, newPassword, emailAddress, name, oneTimeCode };

// A labelled single-line field: the title above, the input in a rounded field (body font, the
// prompt while empty), and an optional hint under it. A secure field masks its text and has an
// eye button that shows it ("Show password" / "Hide password"); the text survives the switch.
// The field is spoken by its title. The text is the caller's: set it and follow textChanged.
class VTField : public QWidget {
    Q_OBJECT
public:
    VTField(const QString& title, const QString& prompt, const std::optional<QString>& hint = std::nullopt,
            bool secure = false, std::optional<TextContentType> contentType = std::nullopt, QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    // The example shown while the field is empty. It is not spoken as the field's description:
    // the hint is.
    QString prompt() const;
    void setPrompt(const QString& prompt);

    bool isSecure() const { return m_secure; }
    // Whether a secure field currently shows its text in clear.
    bool reveals() const { return m_reveals; }
    bool isMasked() const;

    QLineEdit* input() const { return m_input; }
    VTButton* revealButton() const { return m_reveal; }
    VTText* titleText() const { return m_title; }
    VTText* hintText() const { return m_hint; }

Q_SIGNALS:
    void textChanged(const QString& text);

private:
    void toggleReveal();
    void applyPalette();

    bool m_secure;
    bool m_reveals = false;
    VTText* m_title;
    QWidget* m_row;
    QLineEdit* m_input;
    VTButton* m_reveal = nullptr;
    VTText* m_hint = nullptr;
};

} // namespace veltrune
