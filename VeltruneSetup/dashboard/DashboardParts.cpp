/*
 * Helpers the dashboard pages share, so that each page can run its sync() on every store change
 * cheaply. Formatted texts are cached process-wide under keys that name their inputs, with the
 * current time cut to the minute. The setters read what a component already shows and call its
 * setter only on a difference, which avoids a relayout for each unchanged widget. Symbol names go
 * through one fallback table, and focus recovery looks for the nearest reachable control in
 * reading order below a part on its page.
 */
#include "VeltruneSetup/dashboard/DashboardParts.h"

#include "VeltruneSetup/components/AppTheme.h"
#include "VeltruneSetup/components/VTButton.h"
#include "VeltruneSetup/components/VTIconTile.h"
#include "VeltruneSetup/components/VTInlineError.h"
#include "VeltruneSetup/components/VTPage.h"
#include "VeltruneSetup/components/VTRadioGroup.h"
#include "VeltruneSetup/components/VTRoleColors.h"
#include "VeltruneSetup/components/VTRow.h"
#include "VeltruneSetup/components/VTSpinner.h"
#include "VeltruneSetup/components/VTStatusPill.h"
#include "VeltruneSetup/components/VTSymbol.h"
#include "VeltruneSetup/components/VTText.h"
#include "VeltruneSetup/components/WidgetVisibility.h"

#include "hosted/store/SetupStore.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QHash>
#include <QVBoxLayout>

namespace veltrune {

VTSpinner* smallSpinner(const QString& objectName) {
    auto* spinner = new VTSpinner(VTSpinner::Size::small);
    spinner->setObjectName(objectName);
    return spinner;
}

// The box is handed back through `layout` so the caller can add controls to it; `layout` is
// dereferenced, so it must not be null.
QWidget* controlStack(int spacing, QHBoxLayout** layout) {
    auto* stack = new QWidget;
    auto* box = new QHBoxLayout(stack);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(spacing);
    box->setAlignment(Qt::AlignVCenter);
    *layout = box;
    return stack;
}

QString memoizedText(const QString& key, const std::function<QString()>& make) {
    // One cache is shared by every caller for the life of the process; it is a function-local
    // static with no lock, so all calls must come from one thread.
    static QHash<QString, QString> remembered;
    if (const auto found = remembered.constFind(key); found != remembered.cend()) {
        return *found;
    }
    // Past 4000 entries the whole cache is emptied rather than trimmed, which bounds its memory;
    // later calls rebuild their texts on demand.
    if (remembered.size() > 4000) {
        remembered.clear();
    }
    // make() runs only on a miss; a hit returns the stored text without calling it.
    QString text = make();
    remembered.insert(key, text);
    return text;
}

QString timeKeyNow(const QDateTime& now) {
    // Integer division by 60 drops the seconds: epoch seconds 120 and 179 both give "2", while 180
    // gives "3", so a cached relative time changes at most once a minute.
    return QString::number(now.toSecsSinceEpoch() / 60);
}

QString dashboardSymbol(const QString& name) {
    if (VTSymbol::isKnown(name)) {
        return name;
    }
    // Stand-ins for the symbols the set does not draw yet.
    static const QHash<QString, QString> standIns = {
        {QStringLiteral("laptopcomputer"), QStringLiteral("desktopcomputer")},
        {QStringLiteral("globe"), QStringLiteral("macwindow")},
        {QStringLiteral("candybarphone"), QStringLiteral("iphone")},
    };
    // A name that is neither known nor in the table comes back unchanged, through value()'s
    // default.
    return standIns.value(name, name);
}

QWidget* firstControlBelow(QWidget* part) {
    QWidget* page = part->parentWidget();
    while (page && !qobject_cast<VTPage*>(page) && !page->isWindow()) page = page->parentWidget();
    // A part with no parent has no page to search.
    if (!page) return nullptr;
    // The part's bottom edge in page coordinates; a control counts as below when its top-left y is
    // at or past this edge.
    const int bottom = part->mapTo(page, QPoint(0, part->height())).y();
    QWidget* first = nullptr;
    QPoint firstAt;
    for (QWidget* widget : page->findChildren<QWidget*>()) {
        // Controls inside the part itself are skipped, as are hidden or disabled ones, ones
        // without Tab focus and ones that pass their focus to a proxy.
        if (part->isAncestorOf(widget) || !widget->isVisible() || !widget->isEnabled() ||
            !(widget->focusPolicy() & Qt::TabFocus) || widget->focusProxy()) {
            continue;
        }
        // A radio group is one stop: its chosen button.
        const auto* button = qobject_cast<const QAbstractButton*>(widget);
        // An unchecked button in a radio group is passed over, so only the checked one can be
        // chosen.
        if (button && isInRadioGroup(widget) && !button->isChecked()) continue;
        const QPoint at = widget->mapTo(page, QPoint(0, 0));
        if (at.y() < bottom) continue;
        // Keeps the smallest y and breaks ties by the smaller x: of controls at (40,300) and
        // (10,300), the one at (10,300) wins, and one at (0,320) loses to both.
        if (!first || at.y() < firstAt.y() || (at.y() == firstAt.y() && at.x() < firstAt.x())) {
            first = widget;
            firstAt = at;
        }
    }
    return first;
}

void openHttpsLink(SetupStore& store, const QUrl& url) {
    // Invalid URLs, other schemes such as http or file, and URLs without a host are dropped
    // silently.
    if (url.isValid() && url.scheme() == QStringLiteral("https") && !url.host().isEmpty()) {
        store.env().openURL(url);
    }
}

void setRowTitle(VTRow* row, const QString& title) {
    if (row->titleText()->text() != title) {
        row->setTitle(title);
    }
}

void setRowSubtitle(VTRow* row, const std::optional<QString>& subtitle, std::optional<VTRole> role) {
    const VTText* shown = row->subtitleText();
    // The colour the subtitle would get: the role's colour, or muted when no role is given, so a
    // change of role alone still leads to setSubtitle.
    const ThemeColor& color = role ? roleColor(*role) : AppTheme::muted();
    // Left alone only when text, hidden state and colour all match; a nullopt subtitle compares as
    // empty text with the label hidden.
    if (shown->text() == subtitle.value_or(QString()) && shown->isHidden() == !subtitle.has_value() &&
        shown->color() == color) {
        return;
    }
    row->setSubtitle(subtitle, role);
}

void setPillStatus(VTStatusPill* pill, const VTStatusValue& status) {
    if (!(pill->status() == status)) {
        pill->setStatus(status, true);
    }
}

void setTileSymbol(VTIconTile* tile, const QString& symbol) {
    const QString shown = dashboardSymbol(symbol);
    if (tile->symbol() != shown) {
        tile->setSymbol(shown);
    }
}

void setTileRole(VTIconTile* tile, VTRole role) {
    if (tile->role() != role) {
        tile->setRole(role);
    }
}

void setTextColor(VTText* text, const ThemeColor& color) {
    if (!(text->color() == color)) {
        text->setColor(color);
    }
}

void setButtonTitle(VTButton* button, const QString& title) {
    if (button->title() != title) {
        button->setTitle(title);
    }
}

// Title and subtitle are checked separately, so changing one does not rewrite the other.
void setPageTexts(VTPage* page, const QString& title, const QString& subtitle) {
    if (page->titleText()->text() != title) {
        page->setTitle(title);
    }
    if (page->subtitleText()->text() != subtitle) {
        page->setSubtitle(subtitle);
    }
}

} // namespace veltrune
