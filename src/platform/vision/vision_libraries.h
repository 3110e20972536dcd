#pragma once

// The process-wide settings of the vision libraries, made once at start-up by
// each program that reads networks (the application's main(), the tools in
// bench/, the test programs that read networks):
// - photos run in parallel lanes, so the libraries' own thread pools would
//   only compete with them: OpenCV runs single-threaded and OpenBLAS (whose
//   idle threads spin) uses one thread per calling thread (any other BLAS is
//   left alone);
// - our OpenCV dnn layers are registered: the Permute layer replaces OpenCV's
//   for every network read afterwards, and the print networks' Winograd
//   convolutions exist (a print network read before this call is refused).
//
// Call on the main thread before any network is read; later calls do
// nothing. Never call it while OpenCV or BLAS work runs on another thread:
// changing OpenCV's thread count under a running parallel loop can leave that
// loop waiting for ever.
void configureVisionLibraries();
