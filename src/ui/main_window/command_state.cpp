/*
 * Takes one snapshot of the model's flags, counts, filter and selected person into a CommandState.
 * It scans the rows a few times with any_of, and each scan stops at its first match.
 */
#include "ui/main_window/command_state.h"

#include <algorithm>

#include "library/library_model.h"
#include "library/photo_marks.h"

namespace {

bool hasMarks(const PhotoItem& p) {
    return !PhotoMarks::of(p).isDefault();
}

}  // namespace

CommandState CommandState::of(const LibraryModel& model, ExportMode exportMode) {
    CommandState s;
    const auto& rows = model.items();
    s.hasPhotos = !rows.empty();
    s.isReadingFolder = model.isReadingFolder();
    s.isProcessing = model.isProcessing();
    s.isExporting = model.isExporting();
    // The counts come from the model's filterCounts, not from the row scans below.
    const FilterCounts counts = model.filterCounts();
    s.pickedCount = counts.picked;
    s.ratedCount = counts.rated;
    s.rejectedCount = counts.rejected;
    s.filter = model.filter();
    s.exportMode = exportMode;
    // The person is read once, so both filter scans test against the same selection.
    const std::optional<QUuid> person = model.selectedPersonID();
    s.hasFilteredPhotos = std::any_of(rows.begin(), rows.end(),
                                      [&](const PhotoItem& p) { return filterPasses(s.filter, p, person); });
    // The export candidates: the picked photos that are not rejected, or else
    // the current filter's photos that are not rejected.
    const bool hasPicks =
        std::any_of(rows.begin(), rows.end(), [](const PhotoItem& p) { return p.isPicked && !p.isRejected; });
    // Picks short-circuit the second scan. When every pick is also rejected, the candidates fall
    // back to the filter's photos that are not rejected.
    s.hasExportCandidates = hasPicks || std::any_of(rows.begin(), rows.end(), [&](const PhotoItem& p) {
                                return !p.isRejected && filterPasses(s.filter, p, person);
                            });
    // A photo counts as marked when its PhotoMarks differ from the default.
    s.hasAnyMarks = std::any_of(rows.begin(), rows.end(), hasMarks);
    s.hasCurrentItem = model.currentItem() != nullptr;
    s.hasRecentFolders = !model.recentFolders().isEmpty();
    s.canUndo = model.canUndo();
    s.autoAdvance = model.autoAdvance();
    return s;
}
