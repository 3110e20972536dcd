#pragma once

// The scheduling priority of the threads that analyse photos.
//
// Analysis fills every core for minutes; what a user waits for meanwhile (the
// main thread, thumbnails, previews) runs on threads of normal priority and
// must win the processor over it. The analysis lanes (and the helper threads
// concurrentMap lends them) therefore lower their own priority (on Linux a niceness of
// kNiceness; priorities of QThread do nothing under the default scheduler).
// With nothing of normal priority runnable the analysis keeps every core.
//
// kNiceness is moderate on purpose: a thread of normal priority still gets
// about three times an analysis thread's share of a busy processor, but a
// process ends only once its last thread has left and torn down its memory,
// and that is often an analysis thread; on a machine whose every core is
// busy with other work, a lower priority makes quitting take seconds.
//
// Threads: lowerCurrentThread() acts on the calling thread only; a thread it
// lowered stays lowered for its whole life (an unprivileged process cannot
// raise it again), and threads it starts inherit the lower priority. Call it
// only on threads that do background work and nothing else.

namespace BackgroundPriority {

inline constexpr int kNiceness = 5;

// Lowers the calling thread to kNiceness unless it is already as low or
// lower; the first call of a thread makes the system call, later ones do
// nothing. Where the system refuses, the thread keeps its priority.
void lowerCurrentThread();

// The calling thread's niceness (0 for a normal thread).
int currentNiceness();

}  // namespace BackgroundPriority
