#pragma once

// Stopping the analysis of one photo between its steps.
//
// A lane installs its run's cancel flag on its own thread for the length of
// one photo (Scope); the analysis calls checkpoint() between its steps (after
// the decode, after each detection, before each face, each print and each
// measure). Once the flag is set, checkpoint() throws AnalysisCancel::Stopped:
// the photo ends there, with no result and no failure, and nothing of it is
// written (no cache record). What runs between two checkpoints (one decode,
// one network's forward pass) is never interrupted.
//
// Stopped is deliberately not an std::exception: the analysis's own handlers,
// which turn a library's error into an empty measure, let it pass; only the
// lane catches it. concurrentMap's helpers take over their caller's flag, so a
// checkpoint inside a concurrent map stops the map and reaches the caller.
//
// Threads: the flag is per thread; Scope and checkpoint() act on the calling
// thread only. The flag must outlive every Scope that installs it.

#include <atomic>

namespace AnalysisCancel {

// Thrown by checkpoint() once the installed flag is set.
struct Stopped {};

// Installs `flag` (may be null: nothing to check) on the calling thread until
// the scope ends, then puts back what was installed before.
class Scope {
  public:
    explicit Scope(const std::atomic<bool>* flag);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

  private:
    const std::atomic<bool>* m_previous;
};

// The flag installed on the calling thread, or null.
const std::atomic<bool>* current();

// Whether the flag installed on the calling thread is set.
bool isRequested();

// Throws Stopped when the flag installed on the calling thread is set.
void checkpoint();

}  // namespace AnalysisCancel
