#pragma once

// The keyboard layer of culling: one application event filter that turns
// key presses typed in the main window into model commands.
//
// The monitor is an application event filter owned by a widget of the main
// window (its parent): the keys it acts on are those typed in that widget's
// window. While it exists it sees every key press of the application, once
// per press (at the widget the window delivers it to first), and asks
// CullingKeyDispatcher what the key does: a handled key is consumed; every
// other key goes on unchanged, so menu shortcuts, text fields, sheets and
// other windows behave as usual. Keys of other windows, keys while a
// window-modal sheet is open over the main window, keys typed into an
// editable text control, and every key while the monitor has no parent
// widget, pass.
//
// The monitor never keeps the model alive: when the model is gone every key
// passes. Main thread.

#include <QObject>
#include <QPointer>

#include "ui/culling/culling_key_dispatcher.h"

class FolderCommands;
class LibraryModel;
class QKeyEvent;
class QWidget;

class CullingKeyMonitor final : public QObject {
    Q_OBJECT
  public:
    CullingKeyMonitor(LibraryModel& model, FolderCommands& folders, QObject* parent = nullptr);
    ~CullingKeyMonitor() override;

    // The dispatcher for one key press delivered to `receiver`: true when
    // the key was a culling key and its command ran.
    bool handleKeyDown(const QKeyEvent& event, QWidget* receiver);

    // Runs a command on the model. Marking keys first ask the model for the
    // photo to show next (with the command's advance flag), then mark the
    // selection, then select that photo.
    static void perform(LibraryModel& model, FolderCommands& folders, const CullingCommand& command);

    // Whether the widget edits text (a key typed there is the user's text).
    static bool editsText(const QWidget* widget);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // The window the monitor belongs to, through its parent widget; null without one.
    QWidget* monitoredWindow() const;
    CullingGates gatesFor(QWidget* receiver) const;

    QPointer<LibraryModel> m_model;
    FolderCommands& m_folders;
};
