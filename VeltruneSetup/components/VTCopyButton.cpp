#include "VeltruneSetup/components/VTCopyButton.h"

#include "VeltruneSetup/components/UiEnv.h"
#include "VeltruneSetup/components/VTAnnounce.h"

namespace veltrune {

namespace {
// Counts copies made through copy buttons, so that only the latest one clears the clipboard.
quint64 g_copies = 0;
} // namespace

VTCopyButton::VTCopyButton(const QString& text, const QString& title, bool prominent, QWidget* parent)
    : VTButton(title, prominent ? Style::borderedProminent : Style::bordered, ControlSize::regular, parent),
      m_copyText(text), m_title(title) {
    setObjectName(QStringLiteral("VTCopyButton"));
    connect(this, &QAbstractButton::clicked, this, &VTCopyButton::copy);
    syncLabel();
}

void VTCopyButton::copy() {
    UiEnv& env = UiEnv::current();
    // Pairing links and device codes are credentials: kept out of clipboard histories, and taken
    // off the clipboard after a minute unless something else was copied since.
    env.clipboard().setText(m_copyText, true);
    const QString copied = m_copyText;
    const quint64 copy = ++g_copies;
    UiClipboard* clipboard = &env.clipboard();
    env.scheduler().after(clipboardLifetimeSeconds, &env, [copied, copy, clipboard] {
        if (copy == g_copies && clipboard->text() == copied) {
            clipboard->clear();
        }
    });
    m_copied = true;
    syncLabel();
    VTAnnounce::post(QStringLiteral("Copied"), AnnouncementPriority::medium);
    // Never cancelled: each press's reset fires on its own time.
    env.scheduler().after(confirmationSeconds, this, [this] {
        m_copied = false;
        syncLabel();
    });
}

void VTCopyButton::setTitle(const QString& title) {
    m_title = title;
    syncLabel();
}

void VTCopyButton::syncLabel() {
    VTButton::setTitle(m_copied ? QStringLiteral("Copied") : m_title);
    setSymbol(m_copied ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc"));
}

} // namespace veltrune
