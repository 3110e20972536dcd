// Selection moves, the photos a command takes, and session-save scheduling.

#include <QTimer>
#include <algorithm>

#include "library/file_url.h"
#include "library/library_model.h"
#include "library/photo_order.h"

// Every row in table order, whatever the filter shows.
std::vector<std::pair<QUrl, PhotoMarks>> LibraryModel::sessionRows() const {
    std::vector<std::pair<QUrl, PhotoMarks>> rows;
    rows.reserve(m_table.rows().size());
    for (const PhotoItem& item : m_table.rows()) rows.emplace_back(item.url, PhotoMarks::of(item));
    return rows;
}

// Does nothing before a session is restored or without a folder; the folder is taken now, the
// marks later.
void LibraryModel::scheduleSessionSave() {
    if (!m_isSessionRestored || !m_sessionFolder) return;
    // The marks are collected when the timer fires, not on every request: a
    // mark stays cheap in a large folder, and the write carries the latest marks.
    m_pendingSaveFolder = *m_sessionFolder;
    m_saveTimer->start();  // restarting replaces the pending save
}

QSet<QUuid> LibraryModel::selectedIDs() const {
    if (!m_selection) return {};
    return {*m_selection};
}

// Only with auto-advance on or force set; gives nothing when the selection is hidden or is the
// last visible photo.
std::optional<QUuid> LibraryModel::nextAfterMark(bool force) const {
    if (!force && !m_autoAdvance) return std::nullopt;
    if (!m_selection) return std::nullopt;
    const auto position = visiblePosition(*m_selection);
    const std::vector<int>& visible = visibleRows();
    if (!position || static_cast<std::size_t>(*position) + 1 >= visible.size()) return std::nullopt;
    return m_table.at(visible[static_cast<std::size_t>(*position) + 1]).id;
}

// Moves by step within the visible list, clamped to its ends: with 5 visible photos, position 3
// and step +4, target 7 clamps to 4. With no selection, a negative step picks the last photo and
// any other step the first.
void LibraryModel::moveSelection(int step) {
    const std::vector<int>& visible = visibleRows();
    if (visible.empty()) return;
    auto idAt = [&](std::size_t i) { return m_table.at(visible[i]).id; };
    const std::size_t last = visible.size() - 1;
    if (!m_selection) return setSelection(step < 0 ? idAt(last) : idAt(0));
    if (const auto position = visiblePosition(*m_selection)) {
        const long long target =
            std::clamp<long long>(static_cast<long long>(*position) + step, 0, static_cast<long long>(last));
        return setSelection(idAt(static_cast<std::size_t>(target)));
    }
    const auto selectedRow = m_table.row(*m_selection);
    if (!selectedRow) return setSelection(step < 0 ? idAt(last) : idAt(0));
    // Hidden by the filter: the nearest visible photo in library order, in the
    // direction of the step.
    const PhotoItem& selected = m_table.at(*selectedRow);
    if (step >= 0) {
        for (std::size_t i = 0; i <= last; ++i)
            if (byCaptureDateThenName(selected, m_table.at(visible[i]))) return setSelection(idAt(i));
        return setSelection(idAt(last));
    }
    // The i-- > 0 test runs i from last down to 0 without wrapping the unsigned index.
    for (std::size_t i = last + 1; i-- > 0;)
        if (byCaptureDateThenName(m_table.at(visible[i]), selected)) return setSelection(idAt(i));
    setSelection(idAt(0));
}

// whenSet keeps any selection, whenVisible only a visible one; otherwise the first visible photo
// is chosen, and an empty list leaves the selection unchanged.
void LibraryModel::settleSelection(SelectionKeep keep) {
    if (m_selection && (keep == SelectionKeep::whenSet || visiblePosition(*m_selection))) return;
    const std::vector<int>& visible = visibleRows();
    if (!visible.empty()) setSelection(m_table.at(visible.front()).id);
}

// With no ids, the export candidates; otherwise copies of the rows for known ids in capture order,
// a repeated id giving a repeated copy.
std::vector<PhotoItem> LibraryModel::transferItems(const std::optional<std::vector<QUuid>>& ids) const {
    if (!ids) return exportCandidates();
    std::vector<PhotoItem> found;
    for (const QUuid& id : *ids)
        if (const auto r = m_table.row(id)) found.push_back(m_table.at(*r));
    std::stable_sort(found.begin(), found.end(), byCaptureDateThenName);
    return found;
}

void LibraryModel::removeItems(const std::vector<QUuid>& ids) {
    const QSet<QUuid> removed(ids.begin(), ids.end());
    if (m_table.remove(removed)) rowOrderDidChange();
    std::optional<QUuid> selection = m_selection;
    // The fallback is the first row of the table, which the filter may hide.
    if (!selection || removed.contains(*selection))
        selection = m_table.empty() ? std::nullopt : std::optional<QUuid>(m_table.at(0).id);
    setSelection(selection);
    // Queued, so the organizing starts after this call returns, on the event loop; it gets no done
    // callback.
    QMetaObject::invokeMethod(
        this, [this] { organize(); }, Qt::QueuedConnection);
}
