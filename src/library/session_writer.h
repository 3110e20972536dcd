#pragma once

// The one writer of session files, and their reader.
//
// Every save request takes a generation number on the calling (main) thread
// at the moment it is made. Writes run one at a time (a single background
// thread, or synchronously for writeNow) under one mutex, and a request whose
// generation is older than the last one written for the same folder is
// skipped. So an older background save can never land after a newer one, even
// when an immediate save overtakes a queued or running background save.
// Loads run on the same thread, after every save queued before them: a folder
// opened again right after it was left reads the marks just written.
// A save request carries the rows' URLs and marks as copied; the paths are
// derived on the writer's thread, so the caller does no string work per row.

#include <QHash>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "library/photo_marks.h"
#include "library/session_store.h"
#include "platform/tasks/task_pool.h"

class SessionWriter {
  public:
    // Called on the writer thread after a background write with the folder's
    // standardized path and the error text (nothing on success); skipped writes
    // do not call it.
    using Completion = std::function<void(const QString& folderPath, const std::optional<QString>& error)>;

    // Every row's URL and marks, in library order; a path given by several
    // rows takes the marks of the first.
    using Rows = std::vector<std::pair<QUrl, PhotoMarks>>;

    // How a folder's marks are read; SessionStore::loadReporting unless given.
    using Loader = std::function<SessionStore::LoadResult(const QUrl& folder, const std::vector<QUrl>& urls)>;

    explicit SessionWriter(Loader loader = {});
    // Runs every write and load still queued, then goes: a write of marks
    // queued before is never lost.
    ~SessionWriter();

    // Main thread. Queues a write of the marks of `rows` for `folder`; returns at once.
    void enqueue(const QUrl& folder, Rows rows, Completion done);
    // Called on the writer thread with what SessionStore::loadReporting found.
    using LoadCompletion = std::function<void(SessionStore::LoadResult result)>;
    // Main thread. Queues SessionStore::loadReporting(folder, urls) behind the
    // queued writes; returns at once. When the load finds the folder's file
    // damaged and cannot keep it aside, every later write of that folder fails
    // (the file is never replaced) until a load of the folder finds it sound
    // or keeps it.
    void enqueueLoad(const QUrl& folder, std::vector<QUrl> urls, LoadCompletion done);

    // Main thread. Writes now (waits for a running background write first).
    // Returns the error text, nothing on success.
    std::optional<QString> writeNow(const QUrl& folder, const Rows& rows);

    // Blocks until every queued write has run (tests, termination).
    void waitForDone();
    // Number of session files actually written by this writer.
    int writeCount() const;

  private:
    std::optional<QString> writeIfNewest(const QString& key, std::uint64_t generation, const QUrl& folder,
                                         const Rows& rows, bool& written);

    struct State;
    std::shared_ptr<State> m_state;
    Loader m_loader;
    TaskPool m_thread;  // one thread
};
