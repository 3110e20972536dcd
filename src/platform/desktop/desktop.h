#pragma once

// What the commands ask of the desktop: the folder and save panels, the
// confirmation alerts, showing files in the file manager, opening a file in its
// default application and the clipboard.
//
// SystemDesktop talks to the real desktop; FakeDesktop answers from a script
// and records every request (tests). Every member is called on the main thread.

#include <QImage>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// A panel that chooses one folder.
struct FolderPanel {
    QString message;                    // the sentence above the file list
    QString prompt;                     // the accept button's title; empty: the toolkit's own
    bool canCreateDirectories = false;  // the panel offers "new folder"
    QString directory;                  // the folder it opens at; empty: the toolkit's choice
};

// A panel that chooses where to save one file.
struct SavePanel {
    QString message;
    QString directory;      // the folder it opens at; empty: the toolkit's choice
    QString suggestedName;  // preset in the name field
    QString nameFilter;     // e.g. "CSV (*.csv)"; empty: any file
    QString defaultSuffix;  // appended when the user types a name without one
};

// A modal alert with two buttons; the first is the default one.
struct Alert {
    QString message;
    QString informativeText;
    QString firstButton;
    QString secondButton;
    bool warning = false;  // the warning style instead of the informational one
};

class Desktop {
  public:
    virtual ~Desktop() = default;

    // Modal; the chosen folder's absolute path, or nothing when cancelled.
    virtual std::optional<QString> chooseFolder(const FolderPanel& panel) = 0;
    // Modal; the chosen file's absolute path, or nothing when cancelled.
    virtual std::optional<QString> chooseSaveFile(const SavePanel& panel) = 0;
    // Modal; true when the first button was chosen.
    virtual bool confirm(const Alert& alert) = 0;
    // Shows the files selected in a file-manager window, or else their folder.
    // Returns at once; `done(shown)`, when given, runs later on the main
    // thread, with false when neither could be shown. It may outlive the
    // caller, which guards its own lifetime.
    virtual void revealItems(const QStringList& paths, std::function<void(bool shown)> done = {}) = 0;
    // Opens the file or folder with the desktop's default application. Returns
    // at once; `done(opened)`, when given, runs later on the main thread, with
    // false when no application could open it. It may outlive the caller,
    // which guards its own lifetime.
    virtual void openWithDefaultApp(const QString& path, std::function<void(bool opened)> done = {}) = 0;
    // Replaces the clipboard's content with plain text.
    virtual void setClipboardText(const QString& text) = 0;
    // Replaces the clipboard's content with one image.
    virtual void setClipboardImage(const QImage& image) = 0;
};
