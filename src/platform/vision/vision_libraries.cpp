#include "platform/vision/vision_libraries.h"

#include <dlfcn.h>
#include <algorithm>
#include <mutex>
#include <opencv2/core/utility.hpp>
#include <thread>

#include "platform/tasks/background_priority.h"
#include "platform/vision/permute_layer.h"
#include "platform/vision/winograd_convolution.h"

namespace {

// OpenCV's worker threads are started by the first thread that runs one of
// its parallel loops, and a new thread takes the niceness of the thread that
// starts it. A thread of the analysis's niceness runs that first loop here,
// one stripe per thread, so that every worker is started at once and at that
// niceness whoever runs a loop later (a preview loader of normal priority may
// well come first). The workers stay for the life of the process.
void startParallelWorkers(int threads) {
    std::thread([threads] {
        BackgroundPriority::lowerCurrentThread();
        cv::parallel_for_(
            cv::Range(0, threads), [](const cv::Range&) {}, threads);
    }).join();
}

}  // namespace

void configureVisionLibraries(int processors, int lanes) {
    static std::once_flag once;
    std::call_once(once, [processors, lanes] {
        const int usable = std::max(1, processors);
        const int parallel = std::max(1, lanes);
        const int threads = std::max(1, usable - parallel + 1);
        cv::setNumThreads(threads);
        if (threads > 1) startParallelWorkers(threads);
        using SetThreads = void (*)(int);
        if (auto set = reinterpret_cast<SetThreads>(dlsym(RTLD_DEFAULT, "openblas_set_num_threads")))
            set(std::max(1, usable / parallel));
        permute_layer::registerLayer();
        winograd::registerLayer();
    });
}
