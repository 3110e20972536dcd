#pragma once

// One export run over a plain list of photos: each photo's file, followed by
// its RAW companions when asked, copied or moved into one folder, one file at
// a time, in order. A file met a second time in the run (a RAW photo that is
// also another photo's companion) is skipped silently. When a photo's own file
// cannot be moved, its companions stay with it in the source folder.
//
// runExport is a pure function of its request apart from the files it touches:
// run it off the main thread. `cancelled` is looked at between files; files
// already done stay done.

#include <QString>
#include <QStringList>
#include <QUuid>
#include <atomic>
#include <functional>
#include <vector>

#include "settings/analysis_settings.h"

struct ExportPhoto {
    QUuid id;
    QString path;
};

struct ExportRequest {
    std::vector<ExportPhoto> photos;
    QString folder;
    ExportMode mode = ExportMode::copy;
    bool includeRawPairs = true;
};

struct ExportResult {
    QStringList written;       // destinations, photos and companions together, in order
    std::vector<QUuid> moved;  // photos whose own file was moved
    QStringList failures;      // file name + ": " + what went wrong
};

// progress(photos handled, photos in the request), after each photo.
ExportResult runExport(const ExportRequest& request, const std::atomic<bool>* cancelled = nullptr,
                       const std::function<void(qsizetype, qsizetype)>& progress = {});
