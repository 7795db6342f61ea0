#pragma once

#include "hosted/client/ErrorCopy.h"

#include <QDateTime>
#include <QMargins>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace veltrune {

class VTInlineError;

// The place of one error card: nothing (and no space) without a copy; a VTInlineError for the copy
// otherwise, with `margins` around it. The card is made again only when the copy, the fix's title
// or whether there is a fix changes, so its open details survive a screen's other changes; a new
// card is stamped with the time it appeared. A slot without a parent only ever hides itself: it
// shows once it has a place, never as a window of its own.
//
// When the fix button's action takes the card away (the part of the screen it retried comes
// back), the focus goes to the fix button of the card shown then (it failed again), else to
// where setFixLeadsTo() says, else to the first control of the area around the slot.
class VTErrorSlot : public QWidget {
    Q_OBJECT
public:
    explicit VTErrorSlot(const QMargins& margins = {}, QWidget* parent = nullptr);

    // The card for `copy`, stamped now; its fix button (offered when the copy has a fix) runs
    // `fix`; without `fix` there is no button whatever the copy says.
    void setError(const std::optional<ErrorCopy>& copy, std::function<void()> fix = {});
    // The same with `fixTitle` in place of the copy's own fix title, stamped `at`.
    void setError(const std::optional<ErrorCopy>& copy, const std::optional<QString>& fixTitle,
                  std::function<void()> fix, const QDateTime& at);

    // Where the focus goes once the fix took the card away and no new card shows; nothing while
    // that is not on screen yet.
    void setFixLeadsTo(std::function<QWidget*()> destination) { m_fixLeadsTo = std::move(destination); }

    VTInlineError* card() const { return m_card; }
    const std::optional<ErrorCopy>& copy() const { return m_copy; }

protected:
    bool event(QEvent* event) override;

private:
    void applyVisibility();
    QWidget* afterFix() const;

    QVBoxLayout* m_layout;
    VTInlineError* m_card = nullptr;
    std::optional<ErrorCopy> m_copy;
    std::optional<QString> m_fixTitle;
    bool m_hasFix = false;
    std::function<QWidget*()> m_fixLeadsTo;
};

} // namespace veltrune
