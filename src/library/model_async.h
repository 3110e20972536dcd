#pragma once

// Runs a pure function on the global thread pool and hands its result to a
// callback on `context`'s thread. When `context` is destroyed first, the
// callback never runs (the watcher is its child).

#include <QFutureWatcher>
#include <QObject>
#include <QtConcurrent/QtConcurrentRun>
#include <utility>

namespace ModelAsync {

template <class Work, class Done>
void run(QObject* context, Work&& work, Done&& done) {
    using Result = std::invoke_result_t<Work>;
    auto* watcher = new QFutureWatcher<Result>(context);
    QObject::connect(watcher, &QFutureWatcher<Result>::finished, context,
                     [watcher, done = std::forward<Done>(done)]() mutable {
                         watcher->deleteLater();
                         if constexpr (std::is_void_v<Result>) {
                             done();
                         } else {
                             done(watcher->future().takeResult());
                         }
                     });
    watcher->setFuture(QtConcurrent::run(std::forward<Work>(work)));
}

}  // namespace ModelAsync
