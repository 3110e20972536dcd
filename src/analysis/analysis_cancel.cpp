/*
 * Keeps one cancel-flag pointer per thread. Scope saves and restores the previous pointer, so
 * scopes nest, and checkpoint() throws Stopped once the installed flag reads set.
 */
#include "analysis/analysis_cancel.h"

namespace AnalysisCancel {
namespace {

thread_local const std::atomic<bool>* installed = nullptr;

}  // namespace

Scope::Scope(const std::atomic<bool>* flag) : m_previous(installed) {
    installed = flag;
}

Scope::~Scope() {
    installed = m_previous;
}

const std::atomic<bool>* current() {
    return installed;
}

bool isRequested() {
    return installed && installed->load(std::memory_order_relaxed);
}

void checkpoint() {
    if (isRequested()) throw Stopped{};
}

}  // namespace AnalysisCancel
