#pragma once

// The files that belong to a photo in its folder, found in one place for the
// export, the XMP sidecars and the Lightroom hand-off:
// - its camera RAW companions: files of the same name with a RAW extension
//   (IMG_0001.JPG finds img_0001.CR3 and IMG_0001.dng, not IMG_0001-2.CR3);
// - the XMP sidecars of a file: "name without extension" + ".xmp", the name
//   compared without case (IMG_0001.CR3 finds IMG_0001.xmp and IMG_0001.XMP).
//
// Folders are listed with the names' bytes as the file system gives them.
// Listings are cached in one entry (the folder listed last) for less than 10
// seconds, so the photos of one folder cost one listing; the cache's lock
// guards the whole look-up-or-list step and no other lock is taken with it.
// Blocking file I/O; any thread.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

#include "library/lightroom_handoff.h"

namespace LightroomHandoff {

// The RAW companions of the photo, in listing order; none for a RAW photo.
// Names that are not valid UTF-8 are left out (see rawCompanionFiles).
QStringList rawCompanions(const QString& photoPath);

// The same for a path in the file system's bytes, every name included.
std::vector<QByteArray> rawCompanionFiles(const QByteArray& photoPath);

// The existing XMP sidecars of a file (any entry but a folder), in listing
// order; usually none or one.
std::vector<QByteArray> sidecarFiles(const QByteArray& filePath);

// The sidecar of a RAW file: the existing one whatever the case of its name
// (the exact name "name without extension.xmp" first), otherwise that name.
QString sidecarPath(const QString& rawPath);

// The RAW files of the folder whose name without extension equals `base`
// compared without case (sidecars shared by them travel only together).
std::vector<QByteArray> rawFilesNamed(const QByteArray& folder, const QByteArray& base);

// Forgets the cached listing: a run that changes files (an export, the XMP
// sidecars) starts from what is on disk now.
void forgetListings();

// Each path standardized ("." and ".." resolved), in order, dropping every
// path that already occurred.
QStringList uniqueFiles(const QStringList& paths);

// The name part of a path and the name without its extension (the part
// before the last dot, when that dot is not the first character).
QByteArray fileNameOf(const QByteArray& path);
QByteArray baseNameOf(const QByteArray& name);

}  // namespace LightroomHandoff
