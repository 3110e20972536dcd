#pragma once

// The camera RAW file types shared by the folder scan's RAW+JPEG pairing and
// the hand-off commands.

#include <QSet>
#include <QString>

namespace LightroomHandoff {

// The ten lower-case RAW extensions ("arw", "cr2", "cr3", "dng", "nef", "orf",
// "raf", "raw", "rw2", "srw"): the analysis's one set (PhotoAnalyzer), under
// the hand-off's name. Built once on first use, never changed; any thread.
const QSet<QString>& rawExtensions();

// The lower-cased suffix of the path is one of rawExtensions().
bool isRawFile(const QString& path);

}  // namespace LightroomHandoff
