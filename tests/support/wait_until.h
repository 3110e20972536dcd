#pragma once

// Runs the event loop until a condition holds, for tests of code that answers
// through queued calls and timers; and delivers what is already on its way,
// for checks that something did NOT happen.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <functional>

namespace test_support {

// Returns whether `done` held before `ms` passed.
inline bool waitUntil(const std::function<bool()>& done, int ms = 30000) {
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    return true;
}

// Delivers the events posted to this thread, those they post in turn and the
// timers already due, a few rounds deep. Work on other threads must have
// finished first (wait for its pool): then whatever it was going to deliver
// here has been delivered, and a check that nothing arrived means nothing.
inline void drainEvents(int rounds = 3) {
    for (int round = 0; round < rounds; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

}  // namespace test_support
