#pragma once

#include "hosted/client/ErrorCopy.h"

#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace veltrune {

class VTInlineError;

// Where a step shows an error: a VTInlineError for the copy while there is one, nothing (and no
// space) otherwise. A new copy makes a new card (timed when it appears); the same copy keeps the
// card and its open details. With a fix action the card offers its copy's fix button.
class WizardErrorSlot : public QWidget {
    Q_OBJECT
public:
    explicit WizardErrorSlot(std::function<void()> fix = {}, QWidget* parent = nullptr);

    void setCopy(const std::optional<ErrorCopy>& copy);
    const std::optional<ErrorCopy>& copy() const { return m_copy; }
    VTInlineError* card() const { return m_card; }

private:
    std::function<void()> m_fix;
    std::optional<ErrorCopy> m_copy;
    QVBoxLayout* m_layout;
    VTInlineError* m_card = nullptr;
};

} // namespace veltrune
