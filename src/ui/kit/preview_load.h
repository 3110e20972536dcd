#pragma once

// One widget's preview load from the PreviewCache: at most one load is in
// flight, and a new start() or cancel() drops it, so only the image of the
// latest request is ever delivered. A dropped load's future is cancelled (a
// decode that had not begun does not run; one that had finishes and is cached
// for the next request).
//
// Main thread: `done` runs on the thread of this object, after the decode,
// with the image (null when the file could not be read or the load was
// cancelled by the cache's shutdown). Nothing is delivered once this object
// is destroyed. The cache outlives it.

#include <QFutureWatcher>
#include <QImage>
#include <QObject>
#include <QUrl>
#include <cstdint>
#include <functional>
#include <optional>

class PreviewCache;

class PreviewLoad final : public QObject {
    Q_OBJECT
  public:
    explicit PreviewLoad(PreviewCache& previews, QObject* parent = nullptr);
    ~PreviewLoad() override;

    // Loads the preview of `url` at `pixelSize` (default the configured size),
    // dropping the load in flight.
    void start(const QUrl& url, std::optional<std::int64_t> pixelSize,
               std::function<void(const QImage&)> done);
    // Drops the load in flight; nothing is delivered for it.
    void cancel();
    bool isLoading() const { return m_watcher != nullptr; }

  private:
    PreviewCache& m_previews;
    QFutureWatcher<QImage>* m_watcher = nullptr;
};
