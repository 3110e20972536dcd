#pragma once

// The pre-selection leaves the application as files: copied or moved, with
// their RAW companions, into a folder the user picks; and its file names on
// the clipboard.
//
// Main thread. The files are copied or moved one at a time on the commands'
// worker thread while `isExporting` is set; meanwhile `exportStatus` tells how
// many photos are done. The outcome goes to `exportStatus` (and every failure
// to `lastError`), counted in photos (RAW companions and sidecars travel with
// their photo and are not counted); moved photos leave the library, and the
// written files are shown in the file manager (or the status says where they
// are when it cannot show them) or handed to Lightroom, whose text follows
// the count. A run stops between photos only when the
// application shuts the worker down; it offers no cancel of its own.

#include <QObject>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <optional>
#include <vector>

#include "analysis/photo_item.h"
#include "commands/command_services.h"
#include "commands/export_run.h"

class LightroomCommands;

class ExportCommands final : public QObject {
    Q_OBJECT

  public:
    ExportCommands(CommandServices services, LightroomCommands& lightroom, QObject* parent = nullptr);

    // The export command: the export candidates, or the photos with `ids`
    // (a photo's context menu); asks for the folder, then runs exportMarked.
    // Does nothing while a long file command runs.
    void exportPreselection(const std::optional<std::vector<QUuid>>& ids = std::nullopt);
    // One run into `folder`; returns at once.
    void exportMarked(const std::vector<PhotoItem>& items, const QString& folder, ExportMode mode,
                      bool includeRawPairs, bool openInLightroom);
    // The export candidates' file names on the clipboard, one a line.
    void copyFileNames();

    // The status text of a finished run (without the Lightroom step).
    static QString statusText(ExportMode mode, const ExportResult& result);
    // The status text while a run goes on: "Copiando 3 de 10 foto(s)…".
    static QString progressText(ExportMode mode, qsizetype done, qsizetype total);
    // Where the folder panel opens: the folder last exported to while it
    // exists, else the folder that holds the opened one, else the home folder.
    static QString panelDirectory(const std::optional<QString>& lastTarget,
                                  const std::optional<QUrl>& openedFolder);

  Q_SIGNALS:
    // After each photo of a run: photos handled so far, photos in the run.
    void progress(qsizetype done, qsizetype total);
    // The run ended and its status is set (also after the Lightroom step).
    void finished();

  private:
    void showProgress(ExportMode mode, qsizetype done, qsizetype total);
    void finish(ExportMode mode, const QString& folder, bool openInLightroom, const ExportResult& result);

    CommandServices m_s;
    LightroomCommands& m_lightroom;
    std::optional<QString> m_lastTarget;  // the folder chosen for the last export
};
