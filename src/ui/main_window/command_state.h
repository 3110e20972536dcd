#pragma once

// The model state that the enabled rules of the menus and the toolbar read,
// taken at once. `of` reads the model without copying rows; every rule is a
// pure function of this value.

#include <cstdint>

#include "analysis/photo_filter.h"
#include "settings/analysis_settings.h"

class LibraryModel;

struct CommandState {
    bool hasPhotos = false;
    bool isReadingFolder = false;
    bool isProcessing = false;
    bool isExporting = false;
    bool hasExportCandidates = false;
    bool hasAnyMarks = false;
    bool hasFilteredPhotos = false;
    bool hasCurrentItem = false;
    bool hasRecentFolders = false;
    bool canUndo = false;
    bool autoAdvance = false;
    std::int64_t pickedCount = 0;
    std::int64_t ratedCount = 0;
    std::int64_t rejectedCount = 0;
    PhotoFilter filter = PhotoFilter::all;
    ExportMode exportMode = ExportMode::copy;

    // Main thread.
    static CommandState of(const LibraryModel& model, ExportMode exportMode);

    // ---- enabled rules shared by the menu bar and the toolbar's menu ----
    // The export and the Lightroom hand-off (candidates are read first).
    bool canExport() const { return hasExportCandidates && !isExporting; }
    // XMP sidecars (the menu bar's rule; the toolbar's menu also waits for a running export).
    bool hasRatingsOrRejections() const { return ratedCount > 0 || rejectedCount > 0; }
};
