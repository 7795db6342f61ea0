#pragma once

#include "hosted/store/VTToastMessage.h"

#include <QEasingCurve>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

namespace veltrune {

class VTText;
class VTSymbolView;

// One toast's capsule: the symbol in the tone's colour and the text (callout, medium, wrapping),
// on a translucent surface with a faint border and a soft shadow. One element, spoken as the text.
class VTToastCapsule : public QWidget {
    Q_OBJECT
public:
    VTToastCapsule(const VTToastMessage& toast, QWidget* parent = nullptr);

    const VTToastMessage& toast() const { return m_toast; }
    // The capsule itself inside the widget (the rest is room for the shadow).
    QRectF capsuleRect() const;
    // Lays the capsule out at most `maxWidth` points wide and `maxHeight` high (the capsule itself,
    // without the room for its shadow); a text that does not fit is cut with "…".
    void fitTo(int maxWidth, int maxHeight);
    QColor shadowColor() const;

    static constexpr int shadowMargin = 24;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    VTToastMessage m_toast;
    VTSymbolView* m_symbol;
    VTText* m_text;
};

// Shows the bound toast as a capsule at the bottom centre of `content`, 24 points above its bottom
// edge and at least 24 from its sides and its top, floating over it (clicks pass through). Each toast is
// announced once, when it appears, and cleared from the binding 3 seconds later unless another
// toast (a different id) replaced it meanwhile, which then gets its own 3 seconds. Leaving the
// screen clears a toast that is still current at once. Changes move in from the bottom and fade,
// or only fade under reduce motion.
class VTToastHost : public QWidget {
    Q_OBJECT
public:
    using Read = std::function<std::optional<VTToastMessage>()>;
    using Write = std::function<void(std::optional<VTToastMessage>)>;

    // `read` and `write` are the two-way binding to the current toast (the store's toast).
    VTToastHost(QWidget* content, Read read, Write write);
    ~VTToastHost() override;

    // Takes up the bound value again; call it whenever the bound value changes.
    void sync();

    // The capsule on screen, or nullptr.
    VTToastCapsule* capsule() const { return m_capsule; }
    std::optional<QUuid> shownId() const;

    struct Animation {
        int durationMs;
        QEasingCurve::Type curve;
        bool moves;
    };
    // How changes animate: ease-out over 0.28 s with a move from the bottom, or under reduce motion
    // a linear fade over 0.12 s.
    static Animation changeAnimation(bool reduceMotion);

    static constexpr double lifetimeSeconds = 3.0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void present(const VTToastMessage& toast);
    void dismissCapsule();
    void placeCapsule(VTToastCapsule* capsule);
    void expire(const QUuid& id);
    void leaveScreen();

    QWidget* m_content;
    Read m_read;
    Write m_write;
    QPointer<VTToastCapsule> m_capsule;
    quint64 m_ticket = 0;
    std::optional<QUuid> m_taskId;
    bool m_onScreen = false;
};

} // namespace veltrune
