#pragma once

#include <QWidget>

#include <functional>

class QVariantAnimation;

namespace veltrune {

class VTButton;

// The loading placeholder of a list. Nothing for the first 0.3 seconds after it appears, then
// `rows` grey placeholder rows that pulse gently (not under reduce motion), and 9.7 seconds after
// that "Still loading…" with a spinner and, when `retry` is given, a "Try again" link. Leaving the
// screen ends the waits at once (the steps still run, unseen). Spoken as "Loading" while the rows
// show.
class VTSkeleton : public QWidget {
    Q_OBJECT
public:
    explicit VTSkeleton(int rows, std::function<void()> retry = {}, QWidget* parent = nullptr);

    bool isPlaceholderVisible() const { return m_visible; }
    bool isSlow() const { return m_slow; }
    bool isShimmering() const { return m_shimmer; }
    int rows() const { return m_rows; }
    // The width of row `index`'s first bar: 180 for even rows, 140 for odd ones.
    static int firstBarWidth(int index);
    VTButton* retryButton() const { return m_retryButton; }
    QWidget* slowNotice() const { return m_slowNotice; }
    // The opacity the rows are drawn at right now.
    qreal rowsOpacity() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void appear();
    void disappear();
    void showRows();
    void showSlow();

    int m_rows;
    std::function<void()> m_retry;
    bool m_visible = false;
    bool m_slow = false;
    bool m_shimmer = false;
    quint64 m_ticket = 0;
    QWidget* m_slowNotice;
    VTButton* m_retryButton = nullptr;
    QVariantAnimation* m_pulse;
    qreal m_pulseOpacity = 1.0;
};

} // namespace veltrune
