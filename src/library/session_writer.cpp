/*
 * Runs session saves and loads one at a time on a single background worker, while still letting a
 * synchronous save run first without an older write landing after a newer one. enqueue and
 * writeNow each take a generation number on the calling thread when the request is made.
 * writeIfNewest, holding the shared mutex, skips any request that is not newer than the last one
 * recorded for the same folder key, and records the new generation before it writes. enqueueLoad
 * runs on the same worker, so it follows the saves queued before it. It records in keptUnsafe
 * whether the folder's damaged file could be kept aside, and writeIfNewest refuses to write such a
 * folder.
 */
#include "library/session_writer.h"

#include <QSet>

#include "library/file_url.h"
#include "library/session_store.h"

namespace {

// Marks by standardized path; the first row of a path counts.
QHash<QString, PhotoMarks> marksByPath(const SessionWriter::Rows& rows) {
    QHash<QString, PhotoMarks> map;
    map.reserve(static_cast<qsizetype>(rows.size()));
    for (const auto& [url, marks] : rows) {
        const QString path = FileUrl::standardizedPath(url);
        // Checking contains before inserting keeps the first row's marks for a path, because
        // insert would overwrite them; URLs that standardize to the same path collapse into one
        // entry.
        if (!map.contains(path)) map.insert(path, marks);
    }
    return map;
}

}  // namespace

// Held through a shared_ptr so that load tasks can capture the pointer itself instead of this.
struct SessionWriter::State {
    std::mutex writeMutex;                      // held for one write and its bookkeeping
    QHash<QString, std::uint64_t> lastWritten;  // folder path → generation written last
    QSet<QString> keptUnsafe;                   // folders whose damaged file could not be kept aside
    std::uint64_t nextGeneration = 0;           // main thread only
    int writes = 0;
};

// An empty Loader falls back to SessionStore::loadReporting, so m_loader is never empty when a
// load task calls it.
SessionWriter::SessionWriter(Loader loader)
    : m_state(std::make_shared<State>()),
      m_loader(loader ? std::move(loader) : Loader(&SessionStore::loadReporting)),
      m_thread(1) {
    // One worker, started by the first write and kept until the writer goes:
    // a save after a pause in the marking starts no thread.
    m_thread.setIdleExpiry(-1);
}

SessionWriter::~SessionWriter() {
    m_thread.shutdown(TaskPool::Queued::run);
}

// The mutex makes a writeNow on the main thread wait for a running background write. Example:
// enqueue takes generation 5, then writeNow takes 6 and writes first. When the queued task runs,
// lastWritten is 6, which is at least 5, so it returns nothing with written false.
std::optional<QString> SessionWriter::writeIfNewest(const QString& key, std::uint64_t generation,
                                                    const QUrl& folder, const Rows& rows, bool& written) {
    std::lock_guard lock(m_state->writeMutex);
    written = false;
    if (m_state->lastWritten.value(key, 0) >= generation) return std::nullopt;
    // Generations start at 1, so the default of 0 lets a folder's first request through. The
    // generation is recorded before anything below can refuse or fail, so older requests queued
    // behind it are still skipped.
    m_state->lastWritten.insert(key, generation);
    written = true;
    // A refused write still counts as written, so its completion reports this error; the write
    // counter does not move.
    if (m_state->keptUnsafe.contains(key))
        return QStringLiteral(
            "o arquivo de marcas anterior não pôde ser lido nem guardado à parte, e não é "
            "substituído");
    // Counted before save runs, so a save that returns an error or throws is counted as well.
    ++m_state->writes;
    try {
        return SessionStore::save(folder, marksByPath(rows));
    } catch (...) {
        return QStringLiteral("erro inesperado ao gravar o arquivo de marcas");
    }
}

void SessionWriter::enqueue(const QUrl& folder, Rows rows, Completion done) {
    // Taken on the caller's thread, so order follows the calls, not the time the worker reaches
    // them.
    const std::uint64_t generation = ++m_state->nextGeneration;
    const QString key = FileUrl::standardizedPath(folder);
    m_thread.start([this, generation, key, folder, rows = std::move(rows), done = std::move(done)] {
        bool written = false;
        const auto error = writeIfNewest(key, generation, folder, rows, written);
        // Skipped requests get no callback; refused or failed ones get it with their error text.
        if (written && done) done(key, error);
    });
}

void SessionWriter::enqueueLoad(const QUrl& folder, std::vector<QUrl> urls, LoadCompletion done) {
    const QString key = FileUrl::standardizedPath(folder);
    m_thread.start(
        [state = m_state, loader = m_loader, key, folder, urls = std::move(urls), done = std::move(done)] {
            SessionStore::LoadResult result;
            try {
                result = loader(folder, urls);
            } catch (...) {
                // A throwing loader leaves no damage in the result, so the step below lifts any
                // block on the folder.
                result = {};  // an unreadable session is no session
            }
            {
                // Under writeMutex because writeIfNewest reads keptUnsafe from the worker and from
                // writeNow on the main thread.
                std::lock_guard lock(state->writeMutex);
                // Only damage whose copy could not be kept blocks later writes; a sound file, no
                // file, or a kept copy lifts the block.
                if (result.damage && result.damage->keptAs.isEmpty())
                    state->keptUnsafe.insert(key);
                else
                    state->keptUnsafe.remove(key);
            }
            // Called outside the lock, so the callback may itself take the writer's mutex.
            done(std::move(result));
        });
}

std::optional<QString> SessionWriter::writeNow(const QUrl& folder, const Rows& rows) {
    // Taking a newer generation here means a background save already queued for this folder is
    // skipped when it runs.
    const std::uint64_t generation = ++m_state->nextGeneration;
    bool written = false;
    return writeIfNewest(FileUrl::standardizedPath(folder), generation, folder, rows, written);
}

void SessionWriter::waitForDone() {
    m_thread.waitForDone();
}

int SessionWriter::writeCount() const {
    std::lock_guard lock(m_state->writeMutex);
    return m_state->writes;
}
