#pragma once

#include "hosted/status/VTStatusValue.h"

#include <QDateTime>
#include <QWidget>

#include <optional>

namespace veltrune {

class VTPulseDot;

// A capsule showing one status: a breathing dot while the status is live (whatever `showsIcon`
// says), else its symbol when `showsIcon`, else no mark; then its label on one line; then, with
// `asOf`, "· as of " and the time of day. All in the tone's colour on the tone's tint. With `asOf`
// the pill is drawn at 60 % opacity. Always its natural size. One element, spoken as the label
// (and ", as of " and the time). The status's detail is never shown or spoken.
class VTStatusPill : public QWidget {
    Q_OBJECT
public:
    VTStatusPill(const VTStatusValue& status, bool showsIcon = true, std::optional<QDateTime> asOf = std::nullopt,
                 QWidget* parent = nullptr);

    void setStatus(const VTStatusValue& status, bool showsIcon, std::optional<QDateTime> asOf = std::nullopt);
    const VTStatusValue& status() const { return m_status; }

    // What the pill shows after its mark, and what it speaks.
    QString visibleText() const;
    QString accessibilityText() const;
    // Whether the leading mark is the symbol, and whether it is the breathing dot.
    bool showsSymbol() const;
    bool showsPulse() const;
    qreal drawOpacity() const;

    // Where the mark (pulse dot or symbol), the label and the as-of suffix stand, in that order
    // from the leading edge (so from the right in a right-to-left layout).
    struct Content {
        QRectF mark;
        QRectF label;
        QRectF suffix;
    };
    Content contentRects() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QString asOfSuffix() const;
    qreal markWidth() const;
    void placePulse();

    VTStatusValue m_status;
    bool m_showsIcon;
    std::optional<QDateTime> m_asOf;
    VTPulseDot* m_pulse;
};

} // namespace veltrune
