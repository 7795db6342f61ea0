#pragma once

#include "VeltruneSetup/components/AppTheme.h"

#include "hosted/client/ErrorCopy.h"

#include <QDateTime>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace veltrune {

class VTButton;
class VTSymbolView;
class VTText;

// The card that shows an error where the failing area would be: a warning (or, for an
// informational copy, an info) symbol, the title, the optional body, then the fix button (only
// with a `fix` action and a title: `fixTitle`, else the copy's own remedy) and, when the copy has a
// code, a "Details" toggle that shows the code and the time `at`. Danger colours, or info colours
// for an informational copy. The card's texts and buttons stay reachable one by one. The first
// time the card comes on screen its title and body are spoken (as an error, or at the medium
// priority for an informational copy), as a toast is: the focus stays where it is, in the field
// the error is about.
class VTInlineError : public QWidget {
    Q_OBJECT
public:
    VTInlineError(const ErrorCopy& copy, const std::optional<QString>& fixTitle = std::nullopt,
                  std::function<void()> fix = {}, const QDateTime& at = QDateTime::currentDateTimeUtc(),
                  QWidget* parent = nullptr);

    // The fix button's title for a remedy: "Try again", "Sign in", "Refresh", "Check for updates";
    // none for `none`.
    static std::optional<QString> fixTitleFor(ErrorCopy::Fix fix);

    bool showsDetails() const { return m_showsDetails; }
    // The details line: the code, " · " and the time of `at`.
    QString detailsText() const;

    VTButton* fixButton() const { return m_fixButton; }
    VTButton* detailsButton() const { return m_detailsButton; }
    QLabel* detailsLabel() const { return m_details; }
    VTText* titleText() const { return m_title; }
    VTText* bodyText() const { return m_body; }
    VTSymbolView* symbolView() const { return m_symbol; }
    // The tone colour: info for an informational copy, danger otherwise.
    const ThemeColor& toneColor() const;
    // What is spoken when the card appears: the title, then the body.
    QString spokenText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void toggleDetails();
    void applyPalette();

    ErrorCopy m_copy;
    QDateTime m_at;
    bool m_showsDetails = false;
    bool m_spoken = false;
    VTSymbolView* m_symbol;
    VTText* m_title;
    VTText* m_body = nullptr;
    VTButton* m_fixButton = nullptr;
    VTButton* m_detailsButton = nullptr;
    QLabel* m_details = nullptr;
};

} // namespace veltrune
