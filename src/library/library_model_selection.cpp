// Selection moves, the photos a command takes, and session-save scheduling.

#include <QFileInfo>
#include <algorithm>

#include "library/file_url.h"
#include "library/library_model.h"

QHash<QString, PhotoMarks> LibraryModel::marksMap() const {
    QHash<QString, PhotoMarks> map;
    map.reserve(static_cast<qsizetype>(m_items.size()));
    for (const PhotoItem& item : m_items) {
        const QString path = FileUrl::standardizedPath(item.url);
        if (!map.contains(path)) map.insert(path, PhotoMarks::of(item));
    }
    return map;
}

void LibraryModel::scheduleSessionSave() {
    if (!m_isSessionRestored || !m_sessionFolder) return;
    // The marks are collected when the timer fires, not on every request: a
    // mark stays cheap in a large folder, and the write carries the latest marks.
    m_pendingSaveFolder = *m_sessionFolder;
    const bool wasPending = m_saveTimer.isActive();
    m_saveTimer.start();  // restarting replaces the pending save
    if (!wasPending) Q_EMIT saveTaskChanged();
}

QSet<QUuid> LibraryModel::selectedIDs() const {
    if (!m_selection) return {};
    return {*m_selection};
}

std::optional<QUuid> LibraryModel::nextAfterMark(bool force) const {
    if (!force && !m_autoAdvance) return std::nullopt;
    if (!m_selection) return std::nullopt;
    const std::vector<PhotoItem> visible = visibleItems();
    const auto it = std::find_if(visible.begin(), visible.end(),
                                 [&](const PhotoItem& p) { return p.id == *m_selection; });
    if (it == visible.end() || std::next(it) == visible.end()) return std::nullopt;
    return std::next(it)->id;
}

void LibraryModel::moveSelection(int step) {
    const std::vector<PhotoItem> visible = visibleItems();
    if (visible.empty()) return;
    const int last = static_cast<int>(visible.size()) - 1;
    if (!m_selection) {
        setSelection(step < 0 ? visible.back().id : visible.front().id);
        return;
    }
    const auto it = std::find_if(visible.begin(), visible.end(),
                                 [&](const PhotoItem& p) { return p.id == *m_selection; });
    if (it != visible.end()) {
        const long long i = static_cast<long long>(it - visible.begin());
        const long long target = std::clamp<long long>(i + step, 0, last);
        setSelection(visible[static_cast<std::size_t>(target)].id);
        return;
    }
    const auto position = indexOf(*m_selection);
    if (!position) {
        setSelection(step < 0 ? visible.back().id : visible.front().id);
        return;
    }
    const PhotoItem& selected = m_items[static_cast<std::size_t>(*position)];
    if (step >= 0) {
        for (const PhotoItem& p : visible)
            if (byCaptureDateThenName(selected, p)) return setSelection(p.id);
        setSelection(visible.back().id);
    } else {
        for (auto r = visible.rbegin(); r != visible.rend(); ++r)
            if (byCaptureDateThenName(*r, selected)) return setSelection(r->id);
        setSelection(visible.front().id);
    }
}

std::vector<PhotoItem> LibraryModel::transferItems(const std::optional<std::vector<QUuid>>& ids) const {
    if (!ids) return exportCandidates();
    std::vector<PhotoItem> found;
    for (const QUuid& id : *ids)
        if (const auto position = indexOf(id)) found.push_back(m_items[static_cast<std::size_t>(*position)]);
    std::stable_sort(found.begin(), found.end(), byCaptureDateThenName);
    return found;
}

void LibraryModel::removeItems(const std::vector<QUuid>& ids) {
    const QSet<QUuid> removed(ids.begin(), ids.end());
    std::vector<PhotoItem> remaining;
    remaining.reserve(m_items.size());
    for (const PhotoItem& item : m_items)
        if (!removed.contains(item.id)) remaining.push_back(item);
    std::optional<QUuid> selection = m_selection;
    if (!selection || removed.contains(*selection))
        selection = remaining.empty() ? std::nullopt : std::optional<QUuid>(remaining.front().id);
    setItems(std::move(remaining));
    setSelection(selection);
    QMetaObject::invokeMethod(
        this, [this] { organize(); }, Qt::QueuedConnection);
}

QUrl LibraryModel::uniqueDestination(const QString& fileName, const QUrl& folder) {
    const QString dir = FileUrl::path(folder);
    auto at = [&](const QString& name) -> QString {
        if (dir.endsWith(QLatin1Char('/'))) return dir + name;
        return dir + QLatin1Char('/') + name;
    };
    QString candidate = at(fileName);
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const bool hasExt = dot > 0 && dot < fileName.size() - 1;
    const QString base = hasExt ? fileName.left(dot) : fileName;
    const QString ext = hasExt ? fileName.mid(dot + 1) : QString();
    for (int n = 2; QFileInfo::exists(candidate); ++n)
        candidate = at(hasExt ? QString(base + QLatin1Char('-') + QString::number(n) + QLatin1Char('.') + ext)
                              : QString(base + QLatin1Char('-') + QString::number(n)));
    return QUrl::fromLocalFile(candidate);
}
