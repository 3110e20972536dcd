#pragma once

// Starts other applications without blocking the caller.
//
// Each launch runs QProcess::startDetached on this object's own worker thread
// (standard output and error go to the null device) and reports whether the
// program could be started through a callback queued to this object's thread.
// The started program is never waited for. shutdown() (also run by the
// destructor) takes no more launches, lets those already asked for start and
// drops their callbacks.

#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>

#include "platform/tasks/task_pool.h"

class ApplicationLauncher final : public QObject {
    Q_OBJECT

  public:
    explicit ApplicationLauncher(QObject* parent = nullptr);
    ~ApplicationLauncher() override;

    // `done(started)` runs on this object's thread unless shutdown() came first.
    // An empty command reports false.
    void launch(const QStringList& command, std::function<void(bool started)> done);
    void shutdown();

  private:
    TaskPool m_pool{1};
    std::shared_ptr<std::atomic<bool>> m_closed = std::make_shared<std::atomic<bool>>(false);
};
