#pragma once

// Photos run in parallel lanes, so the vision libraries' own thread pools would
// only compete with them: OpenCV runs single-threaded and OpenBLAS (whose idle
// threads spin) uses one thread per calling thread (any other BLAS is left
// alone). Both settings are process-wide.
//
// Call once at start, on the main thread, before any analysis runs; later
// calls do nothing. Never call it while OpenCV or BLAS work runs on another
// thread: changing OpenCV's thread count under a running parallel loop can
// leave that loop waiting for ever.
void configureVisionThreads();
