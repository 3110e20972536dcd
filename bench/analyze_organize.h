#pragma once

// vantelio-analyze --organize [--no-cache]: the analysis cache and the
// organizer, as the library uses them.
//
// With --organize every photo is first looked up in the analysis cache of the
// user's data folder (a hit skips analysis and enrichment and restores the
// prints, and its line carries "cached": true and zero timings); a freshly
// enriched photo is stored. After the per-photo lines the tool prints, one
// per line:
//   {"group": {"kind": "burst"|"duplicate", "files": […], "key": "<file>"}}
//   {"duplicateMatch": {"file": …, "other": …, "distance": …}}
//   {"person": {"name": …, "files": […], "faces": <count>}}
// --no-cache bypasses the cache (nothing read, nothing written). Without
// --organize the tool neither reads nor writes the cache.
//
// Thread safety: lookup(), store() and remember() may be called from the
// analysis lanes at once; the other functions run on the main thread.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "analysis/analysis_records.h"
#include "analysis/photo_analyzer.h"

namespace AnalyzeOrganize {

// Removes --organize and --no-cache from the arguments and remembers them.
void takeOptions(QStringList& args);

// The cached analysis of the photo, when the cache is in use and has one.
std::optional<ImageAnalysis> lookup(const PhotoWork& work);
// Stores the record of a freshly analysed and enriched photo.
void store(const PhotoWork& work, const ImageAnalysis& analysis);
// Keeps what the organizer needs of an analysed photo.
void remember(const QString& file, const ImageAnalysis& analysis);

// Organizes the remembered photos (in the order of `files`) and prints the
// result lines on stdout; nothing without --organize.
void printResults(const std::vector<QString>& files);
// ", cache hits N" while the cache is in use; empty otherwise.
QByteArray summarySuffix();

}  // namespace AnalyzeOrganize
