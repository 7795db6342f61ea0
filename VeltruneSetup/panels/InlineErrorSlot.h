#pragma once

#include "hosted/client/ErrorCopy.h"

#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace veltrune {

class VTInlineError;

// The place under a panel where one store error shows as a VTInlineError. setError() with the copy
// already shown keeps the card (its open details stay open); a different copy makes a new card
// stamped with the current time; none hides the slot, which then takes no space.
class InlineErrorSlot : public QWidget {
    Q_OBJECT
public:
    // `topPadding` points of space above the card while it shows.
    explicit InlineErrorSlot(int topPadding = 0, QWidget* parent = nullptr);

    // `fix` runs from the card's fix button (none: the card offers no fix).
    void setError(const std::optional<ErrorCopy>& copy, std::function<void()> fix = {});

    VTInlineError* card() const { return m_card; }
    const std::optional<ErrorCopy>& copy() const { return m_copy; }

protected:
    bool event(QEvent* event) override;

private:
    void applyVisibility();

    QVBoxLayout* m_layout;
    VTInlineError* m_card = nullptr;
    std::optional<ErrorCopy> m_copy;
};

} // namespace veltrune
