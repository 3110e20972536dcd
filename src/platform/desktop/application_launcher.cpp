/*
 * Runs launches on a one-thread TaskPool and reports each result through a call queued back to
 * this object's thread. m_closed is shared by pointer with every task, so a task that outlives the
 * object can still see that shutdown happened.
 */
#include "platform/desktop/application_launcher.h"

#include <QMetaObject>
#include <QPointer>
#include <QProcess>

ApplicationLauncher::ApplicationLauncher(QObject* parent) : QObject(parent) {
    m_pool.setIdleExpiry(2000);
}

ApplicationLauncher::~ApplicationLauncher() {
    shutdown();
}

void ApplicationLauncher::shutdown() {
    m_closed->store(true);
    // Queued::run lets launches already queued still start their process; their callbacks are
    // dropped because m_closed is already set.
    m_pool.shutdown(TaskPool::Queued::run);
}

void ApplicationLauncher::launch(const QStringList& command, std::function<void(bool started)> done) {
    if (m_closed->load()) return;
    QPointer<ApplicationLauncher> self(this);
    // The task copies the shared flag and holds a QPointer rather than using this, because it may
    // run after the object is gone.
    m_pool.start([self, closed = m_closed, command, done = std::move(done)]() mutable {
        bool started = false;
        if (!command.isEmpty()) {
            QProcess process;
            process.setProgram(command.front());
            process.setArguments(command.mid(1));
            process.setStandardInputFile(QProcess::nullDevice());
            process.setStandardOutputFile(QProcess::nullDevice());
            process.setStandardErrorFile(QProcess::nullDevice());
            started = process.startDetached();
        }
        // Checked on the worker before queuing and again on the object's thread, since shutdown or
        // destruction can come between the two.
        if (closed->load() || !self) return;
        QMetaObject::invokeMethod(
            self.data(),
            [self, closed, started, done = std::move(done)] {
                if (self && !closed->load() && done) done(started);
            },
            Qt::QueuedConnection);
    });
}
