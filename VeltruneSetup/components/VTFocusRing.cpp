#include "VeltruneSetup/components/VTFocusRing.h"

#include "VeltruneSetup/components/AppTheme.h"
#include "VeltruneSetup/components/VTAccessibility.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QFocusEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextEdit>

#include <utility>

namespace veltrune {

namespace {

const char* const radiusProperty = "vtFocusRingRadius";
const char* const insetProperty = "vtFocusRingInset";
constexpr qreal defaultRadius = 6;
// Room kept around a control scrolled into view: its ring and a little of what surrounds it.
constexpr int scrollMargin = 24;

// Deep navy on light backdrops, pale blue on dark ones: both stand at least 3:1 against the
// backdrops and against the accent fill of the filled buttons and the chosen chip.
const ThemeColor& ringColor() {
    static const ThemeColor color = ThemeColor::adaptive(QStringLiteral("0E1F4A"), QStringLiteral("DCE7FD"));
    return color;
}

bool takesText(const QWidget* widget) {
    if (const auto* line = qobject_cast<const QLineEdit*>(widget)) return !line->isReadOnly();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(widget)) return !plain->isReadOnly();
    if (const auto* rich = qobject_cast<const QTextEdit*>(widget)) return !rich->isReadOnly();
    return qobject_cast<const QAbstractSpinBox*>(widget) != nullptr;
}

bool wantsRing(const QWidget* widget) {
    return widget && (widget->focusPolicy() & Qt::TabFocus) && !takesText(widget) && !widget->isWindow();
}

// Where the ring is drawn: the control's window, or the viewport of the nearest scroll area
// around it, so that a control scrolled out of sight takes its ring with it.
QWidget* overlayParentFor(QWidget* control) {
    QWidget* previous = control;
    for (QWidget* p = control->parentWidget(); p; previous = p, p = p->parentWidget()) {
        if (p->isWindow()) return p;
        if (auto* area = qobject_cast<QAbstractScrollArea*>(p); area && previous == area->viewport()) return previous;
    }
    return control->window();
}

// The fill's rectangle in the control's coordinates, and its corner radius.
QRectF fillRect(const QWidget* control, qreal* radius) {
    *radius = control->property(radiusProperty).isValid() ? control->property(radiusProperty).toReal() : defaultRadius;
    const QMargins inset = control->property(insetProperty).value<QMargins>();
    QRect rect = control->rect();
    if (const auto* view = qobject_cast<const QAbstractItemView*>(control)) {
        const QModelIndex current = view->currentIndex();
        if (!current.isValid()) return {};
        rect = view->visualRect(current);
        rect.translate(view->viewport()->mapTo(control, QPoint(0, 0)));
        rect = rect.intersected(view->viewport()->geometry());
        if (rect.isEmpty()) return {};
    }
    return QRectF(rect.marginsRemoved(inset));
}

// The overlay that draws the ring; decoration, transparent for the mouse.
class RingOverlay : public QWidget {
public:
    explicit RingOverlay(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("focusRing"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        hideFromAccessibility(this);
    }

    void setRadius(qreal radius) { m_radius = radius; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF outer = QRectF(rect());
        const QRectF inner = outer.adjusted(VTFocusRing::width, VTFocusRing::width, -VTFocusRing::width,
                                            -VTFocusRing::width);
        const qreal innerRadius = qMin(m_radius + VTFocusRing::gap, qMin(inner.width(), inner.height()) / 2);
        const qreal outerRadius = qMin(innerRadius + VTFocusRing::width, qMin(outer.width(), outer.height()) / 2);
        QPainterPath ring;
        ring.setFillRule(Qt::OddEvenFill);
        ring.addRoundedRect(outer, outerRadius, outerRadius);
        ring.addRoundedRect(inner, innerRadius, innerRadius);
        painter.fillPath(ring, ringColor().resolved());
    }

private:
    qreal m_radius = defaultRadius;
};

// Follows the application's focus and keeps the one overlay around the focused control.
class FocusRingController : public QObject {
public:
    explicit FocusRingController(QObject* parent) : QObject(parent) {
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { follow(now); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::FocusIn: {
            auto* widget = qobject_cast<QWidget*>(watched);
            if (!widget) break;
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason == Qt::MouseFocusReason) {
                setMouseFocused(widget);
            } else if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                       reason == Qt::ShortcutFocusReason || reason == Qt::OtherFocusReason) {
                setMouseFocused(nullptr);
                scrollIntoView(widget);
            }
            // A window coming back to the front gives the focus back as it was.
            break;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            // The focus stays where it is unless the press moves it (then FocusIn follows).
            setMouseFocused(QApplication::focusWidget());
            break;
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key != Qt::Key_Shift && key != Qt::Key_Control && key != Qt::Key_Alt && key != Qt::Key_Meta &&
                watched == QApplication::focusWidget()) {
                setMouseFocused(nullptr);
            }
            break;
        }
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ParentChange:
        case QEvent::ZOrderChange:
            if (m_target && (watched == m_target || m_watched.contains(watched))) {
                place();
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    // The control the mouse was last used on while it had the focus: it shows no ring until the
    // keyboard is used or the focus moves on without the mouse.
    void setMouseFocused(QWidget* widget) {
        if (widget == m_mouseFocused) return;
        m_mouseFocused = widget;
        place();
    }

    // Scrolls every scroll area around `widget` so that it shows with its ring.
    static void scrollIntoView(QWidget* widget) {
        for (QWidget* p = widget->parentWidget(); p && !p->isWindow(); p = p->parentWidget()) {
            auto* area = qobject_cast<QScrollArea*>(p);
            if (area && area->widget() && area->widget()->isAncestorOf(widget)) {
                area->ensureWidgetVisible(widget, scrollMargin, scrollMargin);
            }
        }
    }

    void unwatch() {
        m_watched.clear();
        if (m_target) disconnect(m_target, nullptr, this, nullptr);
        // What was connected, not what the view names now: the view may be going (this runs from
        // its destroyed signal, when it is no view any more and must not be asked anything).
        for (const QPointer<QObject>& sender : std::exchange(m_viewParts, {})) {
            if (sender) disconnect(sender, nullptr, this, nullptr);
        }
    }

    void follow(QWidget* now) {
        unwatch();
        m_target = wantsRing(now) ? now : nullptr;
        if (m_target) {
            // The ring moves with the control and with every parent up to where it is drawn (the
            // filter on the application sees their events).
            QWidget* parent = overlayParentFor(m_target);
            for (QWidget* w = m_target->parentWidget(); w && w != parent; w = w->parentWidget()) {
                m_watched.append(w);
            }
            connect(m_target, &QObject::destroyed, this, [this] { follow(nullptr); });
            if (auto* view = qobject_cast<QAbstractItemView*>(m_target.data())) {
                if (QItemSelectionModel* selection = view->selectionModel()) {
                    connect(selection, &QItemSelectionModel::currentChanged, this, [this] { place(); });
                    m_viewParts.append(selection);
                }
                for (QScrollBar* bar : {view->verticalScrollBar(), view->horizontalScrollBar()}) {
                    connect(bar, &QAbstractSlider::valueChanged, this, [this] { place(); });
                    m_viewParts.append(bar);
                }
            }
        }
        place();
    }

    void place() {
        QWidget* target = m_target;
        if (!target || target == m_mouseFocused || !target->isVisible() || !wantsRing(target)) {
            if (m_overlay) m_overlay->hide();
            return;
        }
        qreal radius = defaultRadius;
        const QRectF fill = fillRect(target, &radius);
        if (fill.isEmpty()) {
            if (m_overlay) m_overlay->hide();
            return;
        }
        QWidget* parent = overlayParentFor(target);
        if (!m_overlay) {
            m_overlay = new RingOverlay(parent);
        } else if (m_overlay->parentWidget() != parent) {
            m_overlay->setParent(parent);
        }
        const QRect ringRect = fill.toAlignedRect()
                                   .adjusted(-VTFocusRing::outset, -VTFocusRing::outset, VTFocusRing::outset,
                                             VTFocusRing::outset)
                                   .translated(target->mapTo(parent, QPoint(0, 0)));
        m_overlay->setRadius(qMin(radius, qMin(fill.width(), fill.height()) / 2));
        m_overlay->setGeometry(ringRect);
        m_overlay->raise();
        m_overlay->show();
        m_overlay->update();
    }

    QPointer<QWidget> m_target;
    QPointer<RingOverlay> m_overlay;
    // The followed view's selection model and scroll bars, whose signals move the ring.
    QList<QPointer<QObject>> m_viewParts;
    QPointer<QWidget> m_mouseFocused;
    QList<QObject*> m_watched;
};

QPointer<FocusRingController> g_controller;

} // namespace

namespace VTFocusRing {

void install() {
    if (g_controller || !qobject_cast<QApplication*>(QCoreApplication::instance())) {
        return;
    }
    g_controller = new FocusRingController(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(g_controller);
}

void setShape(QWidget* control, qreal radius, const QMargins& inset) {
    control->setProperty(radiusProperty, radius);
    control->setProperty(insetProperty, QVariant::fromValue(inset));
}

} // namespace VTFocusRing

} // namespace veltrune
