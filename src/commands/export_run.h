#pragma once

// One export run over a plain list of photos, copied or moved into one folder,
// one photo at a time, in order. Each photo travels as a group: its own file,
// its RAW companions when asked, and the XMP sidecars of both; the whole group
// takes one suffix ("-2", "-3", …) that leaves all its names free in the
// target folder, compared without case, so a photo and its RAW files keep
// pairing there. A sidecar travels only when its photo's own file did and no
// RAW file of its name stays behind in the source folder (the sidecar stays
// with that RAW file). A file met a second time in the run (a RAW photo that is
// also another photo's companion) is skipped silently. When a photo's own file
// cannot be moved, its companions and sidecars stay with it in the source
// folder.
//
// runExport is a pure function of its request apart from the files it touches:
// run it off the main thread. `cancelled` is looked at between photos; photos
// already done stay done, and a photo is never split by a cancel.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <atomic>
#include <functional>
#include <vector>

#include "settings/analysis_settings.h"

struct ExportPhoto {
    QUuid id;
    QByteArray path;  // the file system's bytes
};

struct ExportRequest {
    std::vector<ExportPhoto> photos;
    QString folder;
    ExportMode mode = ExportMode::copy;
    bool includeRawPairs = true;
};

struct ExportResult {
    QStringList written;       // destinations of every file written (photos, companions, sidecars), in order
    qsizetype photos = 0;      // photos whose own file arrived
    std::vector<QUuid> moved;  // photos whose own file was moved
    QStringList failures;      // file name + ": " + what went wrong
};

// progress(photos handled, photos in the request), after each photo.
ExportResult runExport(const ExportRequest& request, const std::atomic<bool>* cancelled = nullptr,
                       const std::function<void(qsizetype, qsizetype)>& progress = {});
