/*
 * Runs at most one cached preview load, through a QFutureWatcher parented to this object. start()
 * first drops the previous load, then watches the future that PreviewCache::load returns.
 * m_watcher marks the current load, and both cancel() and the finished handler clear it.
 */
#include "ui/kit/preview_load.h"

#include "ui/kit/preview_cache.h"

PreviewLoad::PreviewLoad(PreviewCache& previews, QObject* parent) : QObject(parent), m_previews(previews) {}

PreviewLoad::~PreviewLoad() {
    cancel();
}

void PreviewLoad::start(const QUrl& url, std::optional<std::int64_t> pixelSize,
                        std::function<void(const QImage&)> done) {
    cancel();
    auto* watcher = new QFutureWatcher<QImage>(this);
    m_watcher = watcher;
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, done = std::move(done)] {
        const QFuture<QImage> future = watcher->future();
        // A cancelled future, or one that ended with no result, gives a null QImage to `done`.
        const QImage image = !future.isCanceled() && future.resultCount() > 0 ? future.result() : QImage();
        if (m_watcher == watcher) m_watcher = nullptr;
        watcher->deleteLater();
        if (done) done(image);
    });
    watcher->setFuture(m_previews.load(url, pixelSize));
}

void PreviewLoad::cancel() {
    if (!m_watcher) return;
    QFutureWatcher<QImage>* watcher = m_watcher;
    m_watcher = nullptr;
    // Disconnecting before cancel() keeps the finished signal of the dropped future from ever
    // reaching its `done`.
    watcher->disconnect(this);
    watcher->cancel();
    watcher->deleteLater();
}
