#pragma once

// The camera RAW files that belong to a photo: files of the same name with a
// RAW extension beside it (IMG_0001.JPG finds img_0001.CR3 and IMG_0001.dng,
// not IMG_0001-2.CR3). Used by the export, the XMP sidecars and the Lightroom
// hand-off.
//
// Folder listings are cached in one entry (the folder listed last) for less
// than 10 seconds, so the photos of one folder cost one listing; the cache's
// lock guards the whole look-up-or-list step and no other lock is taken with
// it. Blocking file I/O; any thread.

#include <QString>
#include <QStringList>

#include "library/lightroom_handoff.h"

namespace LightroomHandoff {

// The RAW companions of the photo, in listing order; none for a RAW photo.
QStringList rawCompanions(const QString& photoPath);

// The files directly in the folder (hidden files skipped, name order), from
// the cache when it was listed less than 10 seconds ago. A folder that cannot
// be listed gives an empty list, which is cached too.
QStringList folderListing(const QString& folder);

// Each path standardized ("." and ".." resolved), in order, dropping every
// path that already occurred.
QStringList uniqueFiles(const QStringList& paths);

}  // namespace LightroomHandoff
