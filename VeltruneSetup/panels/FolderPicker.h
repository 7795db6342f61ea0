#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QFileDialog;
class QWidget;

namespace veltrune {

// The folder chooser: folders only, several at once, no new folders. `chosen` is called once
// with the chosen folders' absolute paths, and only when the person confirms; cancelling calls
// nothing. The app uses a file dialog; tests install a fake. One picker is current at a time.
class FolderPicker {
public:
    using Chosen = std::function<void(const QStringList& paths)>;

    virtual ~FolderPicker() = default;

    // Opens the chooser (beside `parent`'s window, which stays usable) and returns at once.
    virtual void choose(QWidget* parent, Chosen chosen) = 0;

    // The picker in use: the dialog one until another is installed.
    static FolderPicker& current();
    // Makes `picker` current (nullptr: back to the dialog). The caller keeps ownership.
    static void install(FolderPicker* picker);

    // Keeps the absolute paths among `paths`, in order, without repeats.
    static QStringList absoluteOnly(const QStringList& paths);
};

// A modeless QFileDialog in directory mode whose lists allow several folders to be selected,
// confirmed with "Add", with a line above the lists that says what the folders are for. "Add"
// hands back exactly the folders the person named: those typed into the "Directory:" field when
// it holds text of theirs, else the rows selected. It is Qt's own dialog: the desktop portal's
// chooser cannot select several folders.
class DialogFolderPicker final : public FolderPicker {
public:
    void choose(QWidget* parent, Chosen chosen) override;

    // The dialog choose() shows, not yet shown; it deletes itself when closed.
    static QFileDialog* makeDialog(QWidget* parent, Chosen chosen);
    static const QString message;
};

} // namespace veltrune
