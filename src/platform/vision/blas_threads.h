#pragma once

// dlib and OpenCV multiply through BLAS. Photos already run in parallel lanes,
// so BLAS's own thread pool (whose idle threads spin) is limited to one thread
// per calling thread, once per process (OpenBLAS only; any other BLAS is left
// alone).
void limitBlasThreads();
