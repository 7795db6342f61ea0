/*
 * Holds the current step's screen and animates the switch from one step to the next. show() has
 * the IdentityHolder build a screen when the identity changes and moves focus into the new screen.
 * When animating, it snapshots the old screen as a QLabel that fades out while the new screen
 * fades in and rises from an offset. m_offset is the shared state that place() applies to the
 * holder's geometry. finishAnimations() resets it and drops any running animation and snapshot;
 * show() calls it first, so one transition is cut short before the next begins.
 */
#include "VeltruneSetup/wizard/WizardStepStage.h"

#include "VeltruneSetup/components/FocusKeeper.h"
#include "VeltruneSetup/components/IdentityHolder.h"
#include "VeltruneSetup/components/UiEnv.h"
#include "VeltruneSetup/components/VTAccessibility.h"
#include "VeltruneSetup/components/VTAnnounce.h"
#include "VeltruneSetup/components/VTText.h"
#include "VeltruneSetup/components/ViewLifecycle.h"
#include "VeltruneSetup/wizard/WizardPrimaryButton.h"
#include "VeltruneSetup/wizard/WizardScaffold.h"

#include <QAbstractSpinBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QResizeEvent>
#include <QVariantAnimation>

#include <cmath>

namespace veltrune {

WizardStepStage::WizardStepStage(QWidget* parent) : QWidget(parent), m_holder(new IdentityHolder(this)) {
    setObjectName(QStringLiteral("stepStage"));
    m_holder->setObjectName(QStringLiteral("stepHolder"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void WizardStepStage::resizeEvent(QResizeEvent* event) {
    place();
    // The snapshot covers the whole stage, so it follows resizes during a fade.
    if (m_leaving) {
        m_leaving->setGeometry(rect());
    }
    QWidget::resizeEvent(event);
}

bool WizardStepStage::focusNextPrevChild(bool next) {
    // FocusKeeper may claim the Tab. Otherwise the screen's reading order is applied before Qt
    // picks the next widget.
    if (FocusKeeper::keep()) return true;
    if (QWidget* screen = m_holder->current()) {
        followReadingOrder(screen);
    }
    return QWidget::focusNextPrevChild(next);
}

void WizardStepStage::place() {
    // The full height is shifted down: with m_offset 12, the screen's top sits 12 pixels low and
    // its bottom runs past the stage.
    m_holder->setGeometry(0, m_offset, width(), height());
}

void WizardStepStage::finishAnimations() {
    if (m_animation) {
        m_animation->stop();
        delete m_animation;
    }
    if (m_leaving) {
        delete m_leaving;
    }
    // Removing the effect restores full opacity even when the animation stopped midway.
    m_holder->setGraphicsEffect(nullptr);
    m_offset = 0;
    place();
}

namespace {

bool takesText(const QWidget* widget) {
    if (const auto* line = qobject_cast<const QLineEdit*>(widget)) return !line->isReadOnly();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(widget)) return !plain->isReadOnly();
    if (const auto* rich = qobject_cast<const QTextEdit*>(widget)) return !rich->isReadOnly();
    // Spin boxes count as text fields whether or not they are read-only.
    return qobject_cast<const QAbstractSpinBox*>(widget) != nullptr;
}

bool canTakeFocus(const QWidget* widget) {
    return widget->isVisible() && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus);
}

// The first field of `screen` in the window's tab order.
QWidget* firstField(QWidget* screen) {
    QWidget* window = screen->window();
    QWidget* widget = window->nextInFocusChain();
    // Walks the window's focus chain starting after the window itself. The guard stops the walk
    // after 10000 steps if the chain does not return to the window.
    for (int guard = 0; widget && widget != window && guard < 10000; ++guard, widget = widget->nextInFocusChain()) {
        // Picks the first editable text field inside the screen that is visible, enabled and
        // tab-focusable.
        if (screen->isAncestorOf(widget) && takesText(widget) && canTakeFocus(widget)) return widget;
    }
    return nullptr;
}

} // namespace

void WizardStepStage::focusAppearingStep(QWidget* screen) {
    if (!screen) {
        return;
    }
    if (!screen->isVisible()) {
        // Built before its window (or the wizard) shows, as the first screen is: the focus goes
        // in when it comes on screen.
        whenFirstShown(screen, [screen = QPointer<QWidget>(screen)] { focusAppearingStep(screen); });
        return;
    }
    followReadingOrder(screen);
    auto* scaffold = qobject_cast<WizardScaffold*>(screen);
    if (!scaffold) {
        // The scaffold may be the screen itself or one of its descendants.
        scaffold = screen->findChild<WizardScaffold*>();
    }
    const auto speakTitle = [scaffold] {
        if (scaffold && !scaffold->titleText()->text().isEmpty()) {
            // Empty titles are not announced.
            VTAnnounce::post(scaffold->titleText()->text(), 50);
        }
    };
    QWidget* focused = screen->window()->focusWidget();
    if (focused && (focused == screen || screen->isAncestorOf(focused)) && focused->isVisible()) {
        // The screen placed the focus itself as it appeared (a code field, the form's first
        // field): the title is spoken all the same, unless it is what has the focus.
        if (!scaffold || focused != scaffold->titleText()) speakTitle();
        return;
    }
    // Focus goes, in order of preference, to an editable field, then an enabled primary button,
    // then the title.
    QWidget* target = firstField(screen);
    if (!target && scaffold) {
        WizardPrimaryButton* primary = scaffold->primaryButton();
        if (primary && canTakeFocus(primary)) target = primary;
    }
    if (target) {
        target->setFocus(Qt::OtherFocusReason);
        speakTitle();
        return;
    }
    // Nothing to act on yet: the title has the focus, so that it is read and the next Tab
    // starts in the step.
    if (scaffold) {
        scaffold->titleText()->setFocus(Qt::OtherFocusReason);
    }
}

bool WizardStepStage::show(const QString& identity, const std::function<QWidget*()>& make,
                           const WizardStepTransition& transition) {
    // Replacing means a screen exists and the identity differs, so showing the same identity again
    // never animates.
    const bool replacing = m_holder->current() && m_holder->identity() != identity;
    const int ms = UiEnv::current().animationMs(transition.seconds);
    // There is no animation when the environment gives zero milliseconds, on the first screen, or
    // while the stage is hidden.
    const bool animate = replacing && ms > 0 && isVisible();
    finishAnimations();
    if (animate && transition.removalFades) {
        // The old screen goes at once; its picture stays for the fade.
        auto* leaving = new QLabel(this);
        leaving->setObjectName(QStringLiteral("leavingStep"));
        // grab() captures the old screen before hold() swaps it out, so the fade shows its last
        // picture.
        leaving->setPixmap(m_holder->grab());
        leaving->setGeometry(rect());
        leaving->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_leaving = leaving;
    }
    const bool made = m_holder->hold(identity, make);
    if (made) {
        // Focus moves as soon as the screen is made, before any animation starts.
        focusAppearingStep(m_holder->current());
    }
    // When nothing new was made or no animation is due, the snapshot is dropped and the screen
    // shows at rest.
    if (!animate || !made) {
        if (m_leaving) {
            delete m_leaving;
        }
        return made;
    }

    auto* entering = new QGraphicsOpacityEffect(m_holder);
    // Without an insertion fade the opacity stays at 1 and only the rise animates.
    entering->setOpacity(transition.insertionFades ? 0.0 : 1.0);
    m_holder->setGraphicsEffect(entering);
    QGraphicsOpacityEffect* leavingEffect = nullptr;
    if (m_leaving) {
        leavingEffect = new QGraphicsOpacityEffect(m_leaving);
        m_leaving->setGraphicsEffect(leavingEffect);
        // Raised above the holder so the old picture covers the new screen while it fades out.
        m_leaving->raise();
        m_leaving->show();
    }
    m_offset = transition.insertionOffsetY;
    place();

    auto* animation = new QVariantAnimation(this);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(ms);
    animation->setEasingCurve(transition.easing);
    const int rise = transition.insertionOffsetY;
    const bool fadesIn = transition.insertionFades;
    connect(animation, &QVariantAnimation::valueChanged, this,
            [this, entering, leavingEffect, rise, fadesIn](const QVariant& value) {
                const double progress = value.toDouble();
                if (fadesIn) {
                    entering->setOpacity(progress);
                }
                if (leavingEffect && m_leaving) {
                    leavingEffect->setOpacity(1.0 - progress);
                }
                // The offset shrinks with the eased progress: with a rise of 20, progress 0.5
                // gives 10 and 1.0 gives 0.
                m_offset = int(std::lround(rise * (1.0 - progress)));
                place();
            });
    // On finish the snapshot is deleted later, and the effect and offset are cleared the same way
    // finishAnimations() clears them.
    connect(animation, &QVariantAnimation::finished, this, [this] {
        if (m_leaving) {
            m_leaving->deleteLater();
        }
        m_holder->setGraphicsEffect(nullptr);
        m_offset = 0;
        place();
    });
    m_animation = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
    // m_startsPaused holds the animation at its start once it begins.
    if (m_startsPaused) {
        animation->pause();
    }
    return made;
}

} // namespace veltrune
