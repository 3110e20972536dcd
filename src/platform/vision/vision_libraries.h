#pragma once

// The process-wide settings of the vision libraries, made once at start-up by
// each program that reads networks (the application's main(), the tools in
// bench/, the test programs that read networks):
// - their thread counts, from `processors`, the processors the process may use
//   (the count the analysis lanes are sized from), and `lanes`, the photos
//   analysed at once. OpenCV runs one parallel loop at a time in a process (a
//   loop that another thread starts meanwhile runs on that thread alone), so
//   the loop of a network layer gets the processors the lanes leave free plus
//   its own lane's: processors − lanes + 1 threads (at least one). OpenBLAS
//   (whose idle threads spin) gives each call its lane's share, processors ÷
//   lanes (at least one); any other BLAS is left alone. OpenCV's
//   convolutions round differently from three threads on (differences in the
//   last bits of a float); our own layers give the same numbers with any
//   count.
// - OpenCV's worker threads are started here, at the analysis's niceness
//   (background_priority.h): network layers are analysis work, and a worker
//   otherwise takes the niceness of whichever thread first runs a parallel
//   loop, a loader of normal priority as likely as an analysis lane. The
//   calling thread keeps its own niceness; a thread of normal priority that
//   runs a parallel loop later is helped by these workers.
// - our OpenCV dnn layers are registered: the Permute layer replaces OpenCV's
//   for every network read afterwards, and the print networks' Winograd
//   convolutions exist (a print network read before this call is refused).
//
// Call on the main thread before any network is read; later calls do
// nothing. Never call it while OpenCV or BLAS work runs on another thread:
// changing OpenCV's thread count under a running parallel loop can leave that
// loop waiting for ever.
void configureVisionLibraries(int processors, int lanes);
