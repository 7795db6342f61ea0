#pragma once

#include "VeltruneSetup/wizard/WizardStepTransition.h"

#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>

class QLabel;

namespace veltrune {

class IdentityHolder;

// Where the wizard's step screen lives: an IdentityHolder filling the stage, and the step
// transition when its identity changes (the old screen's picture fades out over the new one,
// which fades in and rises into place). Without animations (UiEnv) the change lands at once.
class WizardStepStage : public QWidget {
    Q_OBJECT
public:
    explicit WizardStepStage(QWidget* parent = nullptr);

    IdentityHolder* holder() const { return m_holder; }
    // Holds the screen for `identity` (see IdentityHolder::hold), animating a replacement.
    bool show(const QString& identity, const std::function<QWidget*()>& make,
              const WizardStepTransition& transition);

    // Gives an appearing step screen the keyboard focus, unless it took it itself: its first
    // field, else its enabled primary button, else its title; the title is spoken as well when
    // the focus goes to a control. A screen not on screen yet gets it when it first shows.
    static void focusAppearingStep(QWidget* screen);

    // The running transition, if any: its progress goes from 0 to 1.
    QVariantAnimation* animation() const { return m_animation; }
    // Starts transitions paused at their first frame (for tests and pictures of a transition).
    void setStartsTransitionsPaused(bool paused) { m_startsPaused = paused; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    // Tab moves through the step in reading order, parts rebuilt since included.
    bool focusNextPrevChild(bool next) override;

private:
    void place();
    void finishAnimations();

    IdentityHolder* m_holder;
    int m_offset = 0;
    bool m_startsPaused = false;
    QPointer<QVariantAnimation> m_animation;
    QPointer<QLabel> m_leaving;
};

} // namespace veltrune
