#include "platform/imaging/spare_image_memory.h"

#include <algorithm>
#include <deque>
#include <map>
#include <mutex>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace imaging {
namespace {

// UMatData::allocatorFlags_ of a block mapped here (kept spare or unmapped when freed).
constexpr int kMappedBlock = 1;

struct Block {
    void* address = nullptr;
    std::size_t capacity = 0;
};

std::size_t pageRounded(std::size_t bytes) {
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    return (bytes + page - 1) / page * page;
}

class SpareBlockAllocator final : public cv::MatAllocator {
  public:
    cv::UMatData* allocate(int dims, const int* sizes, int type, void* data, std::size_t* step,
                           cv::AccessFlag, cv::UMatUsageFlags) const override {
        // Rows packed one after another unless the caller gives its own data and steps.
        std::size_t total = CV_ELEM_SIZE(type);
        for (int i = dims - 1; i >= 0; --i) {
            if (step != nullptr) {
                if (data != nullptr && step[i] != cv::Mat::AUTO_STEP) {
                    CV_Assert(total <= step[i]);
                    total = step[i];
                } else {
                    step[i] = total;
                }
            }
            total *= static_cast<std::size_t>(sizes[i]);
        }
        auto* u = new cv::UMatData(this);
        u->size = total;
        if (data != nullptr) {
            u->data = u->origdata = static_cast<uchar*>(data);
            u->flags |= cv::UMatData::USER_ALLOCATED;
            return u;
        }
        void* block = total >= kSpareBlockMinBytes ? takeBlock(total) : nullptr;
        if (block != nullptr) {
            u->allocatorFlags_ = kMappedBlock;
        } else {
            try {
                block = cv::fastMalloc(total);
            } catch (...) {
                delete u;
                throw;
            }
        }
        u->data = u->origdata = static_cast<uchar*>(block);
        return u;
    }

    bool allocate(cv::UMatData* u, cv::AccessFlag, cv::UMatUsageFlags) const override { return u != nullptr; }

    void deallocate(cv::UMatData* u) const override {
        if (u == nullptr) return;
        CV_Assert(u->urefcount == 0);
        CV_Assert(u->refcount == 0);
        if (!(u->flags & cv::UMatData::USER_ALLOCATED)) {
            if (u->allocatorFlags_ == kMappedBlock)
                giveBack(u->origdata);
            else
                cv::fastFree(u->origdata);
            u->origdata = nullptr;
        }
        delete u;
    }

    int spareCount() const {
        const std::lock_guard lock(m_mutex);
        return static_cast<int>(m_spare.size());
    }

    std::size_t spareBytes() const {
        const std::lock_guard lock(m_mutex);
        return m_spareBytes;
    }

    void releaseSpares() const {
        std::deque<Block> unmap;
        {
            const std::lock_guard lock(m_mutex);
            unmap.swap(m_spare);
            m_spareBytes = 0;
        }
        for (const Block& b : unmap) ::munmap(b.address, b.capacity);
    }

  private:
    // A spare block that fits `bytes` without wasting more than a quarter, else a new mapping;
    // nullptr when none can be mapped.
    void* takeBlock(std::size_t bytes) const {
        const std::size_t wanted = pageRounded(bytes);
        {
            const std::lock_guard lock(m_mutex);
            auto best = m_spare.end();
            for (auto it = m_spare.begin(); it != m_spare.end(); ++it)
                if (it->capacity >= wanted && it->capacity - wanted <= wanted / 4 &&
                    (best == m_spare.end() || it->capacity < best->capacity))
                    best = it;
            if (best != m_spare.end()) {
                const Block block = *best;
                m_spare.erase(best);
                m_spareBytes -= block.capacity;
                m_inUse.emplace(block.address, block.capacity);
                return block.address;
            }
        }
        void* address = ::mmap(nullptr, wanted, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (address == MAP_FAILED) return nullptr;
        const std::lock_guard lock(m_mutex);
        m_inUse.emplace(address, wanted);
        return address;
    }

    // Keeps the block spare, unmapping the oldest spares beyond the count or the bytes; a block
    // larger than the bytes is unmapped at once.
    void giveBack(void* address) const {
        std::vector<Block> unmap;
        {
            const std::lock_guard lock(m_mutex);
            const auto it = m_inUse.find(address);
            CV_Assert(it != m_inUse.end());
            const Block block{it->first, it->second};
            m_inUse.erase(it);
            if (block.capacity > kSpareBlockMaxBytes) {
                unmap.push_back(block);
            } else {
                m_spare.push_back(block);
                m_spareBytes += block.capacity;
            }
            while (static_cast<int>(m_spare.size()) > kMaxSpareBlocks || m_spareBytes > kSpareBlockMaxBytes) {
                unmap.push_back(m_spare.front());
                m_spareBytes -= m_spare.front().capacity;
                m_spare.pop_front();
            }
        }
        for (const Block& b : unmap) ::munmap(b.address, b.capacity);
    }

    mutable std::mutex m_mutex;
    mutable std::deque<Block> m_spare;             // oldest first
    mutable std::size_t m_spareBytes = 0;          // their capacities together
    mutable std::map<void*, std::size_t> m_inUse;  // mapped blocks held by images: their capacity
};

SpareBlockAllocator& allocator() {
    // Never destroyed: images released during or after static destruction still find it.
    static auto* instance = new SpareBlockAllocator;
    return *instance;
}

}  // namespace

cv::MatAllocator* spareImageAllocator() {
    return &allocator();
}

void createImage(cv::Mat& image, int rows, int cols, int type) {
    if (image.allocator != &allocator()) {
        image.release();
        image.allocator = &allocator();
    }
    image.create(rows, cols, type);
}

int spareBlockCount() {
    return allocator().spareCount();
}

std::size_t spareBlockBytes() {
    return allocator().spareBytes();
}

void releaseSpareBlocks() {
    allocator().releaseSpares();
}

}  // namespace imaging
