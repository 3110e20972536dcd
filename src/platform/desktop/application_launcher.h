#pragma once

// Starts other applications without blocking the caller.
//
// Each launch runs QProcess::startDetached on this object's own worker thread
// (standard output and error go to the null device) and reports whether the
// program could be started through a callback queued to this object's thread.
// The started program is never waited for. shutdown() (also run by the
// destructor) waits for launches in progress and drops their callbacks.

#include <QObject>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <atomic>
#include <functional>
#include <memory>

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
    QThreadPool m_pool;
    std::shared_ptr<std::atomic<bool>> m_closed = std::make_shared<std::atomic<bool>>(false);
};
