/*
 * Builds the frame each wizard step sits in and routes Return to the step's primary action. The
 * constructor puts the title block and a trailing stretch in a column widget, wraps that in a
 * width-capped canvas inside a scroll area, and stacks it over a hairline and a fixed-height
 * footer bar. addContent and addFooter insert into those two layouts. keyPressEvent clicks the
 * footer's WizardPrimaryButton, found by primaryButton(), on an unmodified Return, while
 * ReturnSubmitter lets one line edit claim Return for itself.
 */
#include "VeltruneSetup/wizard/WizardScaffold.h"

#include "VeltruneSetup/components/AppTheme.h"
#include "VeltruneSetup/components/VTAccessibility.h"
#include "VeltruneSetup/components/VTColumnCanvas.h"
#include "VeltruneSetup/components/VTText.h"
#include "VeltruneSetup/wizard/WizardHairline.h"
#include "VeltruneSetup/wizard/WizardPrimaryButton.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace veltrune {

namespace {

// The footer bar's surface, reaching to the window's edges.
class FooterBar : public QWidget {
public:
    // A fixed vertical policy keeps the footer at its hinted height while the scroll area takes
    // the rest.
    FooterBar() { setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), AppTheme::surface().resolved(0.6));
    }
};

// Takes Return and Enter in one field and hands them to its submit action.
class ReturnSubmitter : public QObject {
public:
    ReturnSubmitter(QLineEdit* field, std::function<void()> submit)
        : QObject(field), m_submit(std::move(submit)) {
        field->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Both event types are handled. ShortcutOverride arrives before the key press when a
        // shortcut could match, and accepting it makes Qt deliver the key to the field instead of
        // firing the shortcut.
        if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            // Only the keypad modifier is masked off, so keypad Enter counts; with any other
            // modifier, such as Shift, the key passes on.
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
                (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
                if (event->type() == QEvent::ShortcutOverride) {
                    // The field keeps its Return: the default action's shortcut stays out.
                    event->accept();
                    return true;
                }
                // Returning true consumes the key press, so neither the field nor the scaffold's
                // keyPressEvent sees it.
                m_submit();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_submit;
};

} // namespace

WizardScaffold::WizardScaffold(const QString& title, const std::optional<QString>& subtitle, QWidget* parent)
    : QWidget(parent), m_title(new VTText(title, TextStyle::largeTitle)),
      m_subtitle(new VTText(subtitle.value_or(QString()), TextStyle::title3)), m_scroll(new QScrollArea),
      m_column(new QWidget), m_content(new QVBoxLayout(m_column)), m_footer(new FooterBar),
      m_footerLayout(new QHBoxLayout(m_footer)) {
    setObjectName(QStringLiteral("wizardScaffold"));

    m_title->setObjectName(QStringLiteral("stepTitleText"));
    m_title->setStyle(TextStyle::largeTitle, FontWeight::semibold);
    makeAccessibilityElement(m_title, QAccessible::Heading);
    m_title->setAccessibleName(title);
    m_subtitle->setObjectName(QStringLiteral("stepSubtitleText"));
    m_subtitle->setColor(AppTheme::muted());

    auto* titles = new QVBoxLayout;
    titles->setContentsMargins(0, 0, 0, 0);
    titles->setSpacing(8);
    titles->addWidget(m_title);
    titles->addWidget(m_subtitle);

    m_column->setObjectName(QStringLiteral("stepColumn"));
    // Margins of 48 at the sides and top and 24 at the bottom. The 24-pixel spacing separates the
    // title block from each content widget.
    m_content->setContentsMargins(48, 48, 48, 24);
    m_content->setSpacing(24);
    m_content->addLayout(titles);
    // Only once it has a parent: shown before, the subtitle would open as a window of its own.
    m_subtitle->setVisible(subtitle.has_value());
    // This stretch must stay the last item: addContent inserts just before it, which keeps content
    // at the top.
    m_content->addStretch(1);

    m_scroll->setObjectName(QStringLiteral("stepScrollArea"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->viewport()->setAutoFillBackground(false);
    // The canvas is given maxColumnWidth and leading alignment for the column; with
    // widgetResizable set, the scroll area sizes it to the viewport.
    auto* canvas = new VTColumnCanvas(m_column, maxColumnWidth, Qt::AlignLeading);
    m_scroll->setWidget(canvas);
    // setWidget() makes it paint the palette's window colour: the step shows the window's backdrop.
    canvas->setAutoFillBackground(false);

    m_footer->setObjectName(QStringLiteral("stepFooter"));
    m_footerLayout->setContentsMargins(48, 16, 48, 16);
    m_footerLayout->setSpacing(12);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Stretch factor 1 gives the scroll area all spare height; the hairline and footer keep their
    // hinted heights.
    layout->addWidget(m_scroll, 1);
    layout->addWidget(new WizardHairline(Qt::Horizontal));
    layout->addWidget(m_footer);
}

void WizardScaffold::setTitle(const QString& title) {
    m_title->setText(title);
    // The name is set only when it differs, so a title that is set again sends no redundant name
    // update.
    if (m_title->accessibleName() != title) {
        m_title->setAccessibleName(title);
    }
}

void WizardScaffold::setSubtitle(const std::optional<QString>& subtitle) {
    m_subtitle->setText(subtitle.value_or(QString()));
    m_subtitle->setVisible(subtitle.has_value());
}

void WizardScaffold::addContent(QWidget* widget) {
    // Before the closing stretch, so the content stays at the top.
    m_content->insertWidget(m_content->count() - 1, widget);
}

void WizardScaffold::addFooter(QWidget* widget) {
    m_footerLayout->addWidget(widget, 0, Qt::AlignVCenter);
}

void WizardScaffold::addFooterStretch() {
    m_footerLayout->addStretch(1);
}

WizardPrimaryButton* WizardScaffold::primaryButton() const {
    // Returns one WizardPrimaryButton among the footer's descendants, or null if there is none.
    return m_footer->findChild<WizardPrimaryButton*>();
}

void WizardScaffold::submitOnReturn(QLineEdit* field, std::function<void()> submit) {
    // Ownership passes to the field through the QObject parent, so this allocation needs no
    // delete.
    new ReturnSubmitter(field, std::move(submit));
}

void WizardScaffold::keyPressEvent(QKeyEvent* event) {
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Reached when no focused child took the key. Keypad Enter counts, since only that modifier is
    // masked off.
    if (isReturn && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        WizardPrimaryButton* primary = primaryButton();
        // Visibility is checked as well, so a hidden primary button in the footer is not clicked.
        if (primary && primary->isVisible() && primary->isEnabled()) {
            primary->click();
        }
        // A disabled or busy primary button takes the Return all the same: nothing else acts on it.
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace veltrune
