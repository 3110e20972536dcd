/*
 * Sets OpenBLAS to one thread once per process; nothing happens when no loaded library exports
 * that setter.
 */
#include "platform/vision/blas_threads.h"

#include <dlfcn.h>
#include <mutex>

void limitBlasThreads() {
    static std::once_flag once;
    std::call_once(once, [] {
        using SetThreads = void (*)(int);
        if (auto set = reinterpret_cast<SetThreads>(dlsym(RTLD_DEFAULT, "openblas_set_num_threads"))) set(1);
    });
}
