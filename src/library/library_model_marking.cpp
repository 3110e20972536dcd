// The mark-change routine and its fixed changes: pick, reject, stars, colour
// labels, AI picks, whole-filter pick and clearing; culling-time accounting.

#include <algorithm>

#include "library/ai_preselection.h"
#include "library/library_model.h"
#include "library/visible_list.h"

namespace {

// At most this many undo entries are kept; the oldest are dropped first.
constexpr std::size_t kUndoLimit = 200;
// The longest gap between two marks that counts as active culling time; a longer pause counts as
// this many seconds.
constexpr double kMaxMarkGapSeconds = 90.0;

// Only the five mark fields are copied; the rest of the row is left alone.
void writeMarks(PhotoItem& row, const PhotoMarks& marks) {
    row.isPicked = marks.isPicked;
    row.isAIPicked = marks.isAIPicked;
    row.rating = marks.rating;
    row.isRejected = marks.isRejected;
    row.colorLabel = marks.colorLabel;
}

}  // namespace

void LibraryModel::writeRowMarks(const std::vector<std::pair<int, PhotoMarks>>& changes) {
    // The rows change in place; the counts and the visible list follow the
    // changed rows only, and observers are told once.
    std::vector<int> rows;
    rows.reserve(changes.size());
    bool visibilityMoved = false;
    for (const auto& change : changes) {
        const int position = change.first;
        const PhotoMarks& marks = change.second;  // a plain reference: lambdas may capture it
        const PhotoItem& row = m_table.at(position);
        // The same row reference is read before and after the update, so the counts drop the old
        // marks and add the new ones.
        if (m_filterCounts) m_filterCounts->add(row, -1);
        const bool wasCandidate = VisibleList::isCandidate(row, m_browse);
        m_table.update(position, [&](PhotoItem& item) { writeMarks(item, marks); });
        if (m_filterCounts) m_filterCounts->add(row, +1);
        // The visible list is rebuilt only if some row's candidacy changed.
        visibilityMoved = visibilityMoved || VisibleList::isCandidate(row, m_browse) != wasCandidate;
        rows.push_back(position);
    }
    rowsDidChange(std::move(rows), RowChange::marks);
    if (visibilityMoved) refreshVisibleRows();
}

QDateTime LibraryModel::markNow() const {
    // A clock set through setMarkClock replaces the current UTC time.
    return m_markClock ? m_markClock() : QDateTime::currentDateTimeUtc();
}

void LibraryModel::setMarkClock(MarkClock clock) {
    m_markClock = std::move(clock);
}

void LibraryModel::applyMarks(const QSet<QUuid>& ids, const MarkChange& change) {
    if (ids.isEmpty()) return;

    // The rows of the id set, in list order. A few ids are found through the
    // index; a large set is tested row by row.
    std::vector<int> positions;
    // Fewer ids than an eighth of the rows are looked up and sorted; 10 ids in 1000 rows (80 <
    // 1000) take lookups, 200 ids (1600 ≥ 1000) take the scan. Either way the positions come out
    // ascending, and ids not in the table are dropped.
    if (static_cast<std::size_t>(ids.size()) * 8 < static_cast<std::size_t>(m_table.size())) {
        positions.reserve(static_cast<std::size_t>(ids.size()));
        for (const QUuid& id : ids)
            if (const auto r = m_table.row(id)) positions.push_back(*r);
        std::sort(positions.begin(), positions.end());
    } else {
        for (int i = 0; i < m_table.size(); ++i)
            if (ids.contains(m_table.at(i).id)) positions.push_back(i);
    }

    UndoEntry entry;
    std::vector<std::pair<int, PhotoMarks>> changed;
    for (const int position : positions) {
        const PhotoItem& row = m_table.at(position);
        const PhotoMarks before = PhotoMarks::of(row);
        PhotoMarks after = before;
        change(row.id, after);
        // Photos the change leaves equal record nothing; if none changed, the time, undo stack and
        // session are left untouched.
        if (after == before) continue;
        entry.insert(row.id, before);
        changed.emplace_back(position, after);
    }
    if (entry.isEmpty()) return;

    const QDateTime now = markNow();
    // The first mark only starts the clock.
    if (m_lastMarkAt) {
        // A clock that stepped backwards gives a negative gap: it adds nothing.
        const double gap = static_cast<double>(m_lastMarkAt->msecsTo(now)) / 1000.0;
        // A 30-second gap adds 30, a 300-second gap adds 90, and a negative gap adds 0.
        setActiveSeconds(m_activeSeconds + std::clamp(gap, 0.0, kMaxMarkGapSeconds));
    }
    m_lastMarkAt = now;

    writeRowMarks(changed);

    m_undoStack.push_back(std::move(entry));
    if (m_undoStack.size() > kUndoLimit)
        m_undoStack.erase(m_undoStack.begin(),
                          m_undoStack.begin() + static_cast<std::ptrdiff_t>(m_undoStack.size() - kUndoLimit));
    setCanUndo(true);
    scheduleSessionSave();
}

void LibraryModel::eraseMarks(const QSet<QUuid>& ids) {
    // Every mark returns to its default value.
    applyMarks(ids, [](const QUuid&, PhotoMarks& m) { m = PhotoMarks{}; });
}

void LibraryModel::setFlag(const QSet<QUuid>& ids, bool picked) {
    // Flagging either way also clears the rejection.
    applyMarks(ids, [picked](const QUuid&, PhotoMarks& m) {
        m.isPicked = picked;
        m.isRejected = false;
    });
}

void LibraryModel::pick(const QSet<QUuid>& ids) {
    setFlag(ids, true);
}

void LibraryModel::unflag(const QSet<QUuid>& ids) {
    setFlag(ids, false);
}

void LibraryModel::reject(const QSet<QUuid>& ids) {
    applyMarks(ids, [](const QUuid&, PhotoMarks& m) {
        m.isRejected = true;
        m.isPicked = false;
    });
}

void LibraryModel::toggleFlag(const QSet<QUuid>& ids) {
    applyMarks(ids, [](const QUuid&, PhotoMarks& m) {
        // A picked or rejected photo becomes unflagged, and an unflagged one becomes picked.
        if (m.isPicked || m.isRejected) {
            m.isPicked = false;
            m.isRejected = false;
        } else {
            m.isPicked = true;
        }
    });
}

void LibraryModel::applyRating(const QSet<QUuid>& ids, std::int64_t rating) {
    applyMarks(ids, [rating](const QUuid&, PhotoMarks& m) { m.rating = rating; });
}

void LibraryModel::adjustRating(const QSet<QUuid>& ids, std::int64_t delta) {
    // The step is held to ±5, the current rating to -5..10, and the sum to 0–5: rating 4 with
    // delta +3 gives 7, then 5; rating 2 with delta -9 gives step -5, then -3, then 0.
    const std::int64_t step = std::clamp<std::int64_t>(delta, -5, 5);
    applyMarks(ids, [step](const QUuid&, PhotoMarks& m) {
        m.rating = std::clamp<std::int64_t>(std::clamp<std::int64_t>(m.rating, -5, 10) + step, 0, 5);
    });
}

void LibraryModel::clearMarks(const QSet<QUuid>& ids) {
    applyMarks(ids, [](const QUuid&, PhotoMarks& m) {
        m.isPicked = false;
        m.isRejected = false;
        m.rating = 0;
        m.colorLabel.reset();
    });
}

void LibraryModel::setPicked(const QSet<QUuid>& ids, bool value) {
    applyMarks(ids, [value](const QUuid&, PhotoMarks& m) { m.isPicked = value; });
}

void LibraryModel::applyAIPicks(const QSet<QUuid>& ids, const QSet<QUuid>& picks,
                                const AIPreselectOptions& options) {
    const bool replace = options.replaceExisting;
    // isAIPicked always follows the AI choice. With replace the pick follows it too, unpicking
    // photos the AI did not choose; without replace, picks are only added.
    applyMarks(ids, [&picks, replace](const QUuid& id, PhotoMarks& m) {
        const bool chosen = picks.contains(id);
        m.isAIPicked = chosen;
        if (replace)
            m.isPicked = chosen;
        else if (chosen)
            m.isPicked = true;
    });
}

void LibraryModel::togglePick(const QSet<QUuid>& ids) {
    applyMarks(ids, [](const QUuid&, PhotoMarks& m) {
        m.isPicked = !m.isPicked;
        if (m.isPicked) m.isRejected = false;
    });
}

void LibraryModel::toggleAIPick(const QSet<QUuid>& ids) {
    applyMarks(ids, [](const QUuid&, PhotoMarks& m) { m.isAIPicked = !m.isAIPicked; });
}

void LibraryModel::toggleReject(const QSet<QUuid>& ids) {
    applyMarks(ids, [](const QUuid&, PhotoMarks& m) {
        m.isRejected = !m.isRejected;
        if (m.isRejected) m.isPicked = false;
    });
}

void LibraryModel::toggleRating(const QSet<QUuid>& ids, std::int64_t rating) {
    applyMarks(ids, [rating](const QUuid&, PhotoMarks& m) {
        // Applying the current rating clears it: 3 on a 3-star photo gives 0, and 3 on a 2-star
        // photo gives 3. Any non-zero result clears the rejection.
        m.rating = m.rating == rating ? 0 : rating;
        if (m.rating > 0) m.isRejected = false;
    });
}

void LibraryModel::toggleColorLabel(const QSet<QUuid>& ids, std::optional<ColorLabel> label) {
    applyMarks(ids, [label](const QUuid&, PhotoMarks& m) {
        // A null label, or the label already set, clears the label.
        if (!label || m.colorLabel == label)
            m.colorLabel.reset();
        else
            m.colorLabel = label;
    });
}

void LibraryModel::toggleChosen(const QSet<QUuid>& ids) {
    applyMarks(ids, [](const QUuid&, PhotoMarks& m) {
        // Chosen means picked and not rejected, so a photo that is both picked and rejected
        // becomes chosen rather than unpicked.
        if (m.isPicked && !m.isRejected) {
            m.isPicked = false;
        } else {
            m.isPicked = true;
            m.isRejected = false;
        }
    });
}

void LibraryModel::setRating(std::int64_t rating, bool advance) {
    const std::int64_t limited = std::clamp<std::int64_t>(rating, 0, 5);
    // The next photo is found before the rating changes, since the change can alter the visible
    // list.
    const std::optional<QUuid> next = nextAfterMark(advance);
    applyRating(selectedIDs(), limited);
    if (next) setSelection(next);
}

void LibraryModel::toggleCurrent(bool reject) {
    if (!m_selection) return;
    const QSet<QUuid> ids{*m_selection};
    if (reject)
        toggleReject(ids);
    else
        togglePick(ids);
}

void LibraryModel::pickAllInFilter() {
    QSet<QUuid> ids;
    for (const int r : filteredRows())
        if (!m_table.at(r).isRejected) ids.insert(m_table.at(r).id);
    setPicked(ids, true);
}

void LibraryModel::clearPreselection() {
    QSet<QUuid> ids;
    // Picks are cleared across the whole table, not only the current filter; AI pick flags are
    // left as they are.
    for (const PhotoItem& p : m_table.rows())
        if (p.isPicked) ids.insert(p.id);
    setPicked(ids, false);
}
