#pragma once

// Meeting points for test code running on several threads. Each wait sleeps on
// a condition variable until what it needs has happened, within a bound meant
// for a busy machine, and says whether it happened.

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace test_support {

inline constexpr std::chrono::milliseconds kThreadBound{240000};

// `count` threads meet: each arrives, then waits until all have arrived.
class Rendezvous {
  public:
    explicit Rendezvous(int count) : m_count(count) {}

    bool arriveAndWait(std::chrono::milliseconds bound = kThreadBound) {
        std::unique_lock lock(m_mutex);
        ++m_arrived;
        m_changed.notify_all();
        return m_changed.wait_for(lock, bound, [this] { return m_arrived >= m_count; });
    }

  private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    const int m_count;
    int m_arrived = 0;
};

// Set once by one thread; those waiting for it wake then.
class Signal {
  public:
    void set() {
        {
            std::lock_guard lock(m_mutex);
            m_set = true;
        }
        m_changed.notify_all();
    }

    bool waitFor(std::chrono::milliseconds bound = kThreadBound) {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, bound, [this] { return m_set; });
    }

  private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_set = false;
};

}  // namespace test_support
