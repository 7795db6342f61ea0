#pragma once

#include "hosted/client/ErrorCopy.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class QHBoxLayout;

namespace veltrune {

class SetupStore;
class VTInlineError;
class VTSpinner;

// Small pieces the dashboard's pages share.

// The place of one error card: nothing (no space) without a copy; the card for the copy
// otherwise, with `padding` around it. The card is made again only when the copy or the fix's
// title changes, so its "Details" state survives the store's other changes.
class ErrorCardSlot : public QWidget {
    Q_OBJECT
public:
    explicit ErrorCardSlot(int padding = 0, QWidget* parent = nullptr);

    // `fix` empty: no button whatever the copy says.
    void setError(const std::optional<ErrorCopy>& copy, const std::optional<QString>& fixTitle,
                  std::function<void()> fix, const QDateTime& at);
    VTInlineError* card() const { return m_card; }
    const std::optional<ErrorCopy>& copy() const { return m_copy; }

private:
    int m_padding;
    VTInlineError* m_card = nullptr;
    std::optional<ErrorCopy> m_copy;
    std::optional<QString> m_fixTitle;
    bool m_hasFix = false;
};

// A small spinner in place of a control while its action runs.
VTSpinner* smallSpinner(const QString& objectName);

// A horizontal box of controls, vertically centred, `spacing` apart, sized to its content.
QWidget* controlStack(int spacing, QHBoxLayout** layout);

// The symbol to draw for `name`: the name itself, or a stand-in for one the symbol set lacks.
QString dashboardSymbol(const QString& name);

// Hands `url` to the desktop through the store, only when it is an https link with a host.
void openHttpsLink(SetupStore& store, const QUrl& url);

// Shows `widget` only when `shown`, without touching it when it already is as asked.
void setShown(QWidget* widget, bool shown);

// An on/off switch drawn in the accent colour: a checkable button without a title.
class DashboardSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit DashboardSwitch(QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace veltrune
