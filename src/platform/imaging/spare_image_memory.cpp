#include "platform/imaging/spare_image_memory.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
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

    int preparingCount() const {
        const std::lock_guard lock(m_mutex);
        return static_cast<int>(m_preparing.size());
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

    // Makes `count` spare blocks ready for images of `bytes` (see prepareSpareBlocks()).
    void prepare(std::size_t bytes, int count) const {
        if (bytes < kSpareBlockMinBytes || count < 1) return;
        const std::size_t wanted = pageRounded(bytes);
        std::vector<std::shared_ptr<Preparation>> mine;
        {
            const std::lock_guard lock(m_mutex);
            const int have = static_cast<int>(
                std::count_if(m_spare.begin(), m_spare.end(),
                              [wanted](const Block& b) { return fits(b.capacity, wanted); }) +
                std::count_if(m_preparing.begin(), m_preparing.end(),
                              [wanted](const auto& p) { return fits(p->capacity, wanted); }));
            const int kept =
                static_cast<int>(std::min<std::size_t>(kSpareBlockMaxBytes / wanted, kMaxSpareBlocks));
            for (int i = have; i < std::min(count, kept); ++i) {
                // Mapping only reserves the addresses: quick enough to do under the lock, so that a
                // block is counted from the moment it is asked for.
                void* address =
                    ::mmap(nullptr, wanted, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
                if (address == MAP_FAILED) break;
                mine.push_back(std::make_shared<Preparation>(address, wanted));
                m_preparing.push_back(mine.back());
            }
        }
        for (const auto& p : mine) writePages(p);
        std::unique_lock lock(m_mutex);
        m_prepared.wait(lock, [&] {
            return std::none_of(mine.begin(), mine.end(), [this](const auto& p) {
                return std::find(m_preparing.begin(), m_preparing.end(), p) != m_preparing.end();
            });
        });
    }

  private:
    // A block being prepared: its pages are written a chunk at a time by the preparing thread and
    // by any thread waiting for such a block; whoever writes the last chunk makes it spare.
    struct Preparation {
        Preparation(void* at, std::size_t bytes)
            : address(at), capacity(bytes), chunks((bytes + kChunkBytes - 1) / kChunkBytes) {}
        void* const address;
        const std::size_t capacity;
        const std::size_t chunks;
        std::atomic<std::size_t> next{0};     // the next chunk to take
        std::atomic<std::size_t> written{0};  // chunks written
    };
    static constexpr std::size_t kChunkBytes = std::size_t{2} << 20;

    // A block of `capacity` bytes serves an image of `wanted` (page-rounded) bytes when it wastes
    // no more than a quarter of it.
    static bool fits(std::size_t capacity, std::size_t wanted) {
        return capacity >= wanted && capacity - wanted <= wanted / 4;
    }

    // Writes one byte on every page of the chunks of `p` nobody has taken yet, so that each page
    // is faulted in (and, on a virtual machine, backed by the host) now rather than under an
    // image's rows. Nobody else touches the block until it is spare. Without m_mutex.
    void writePages(const std::shared_ptr<Preparation>& p) const {
        const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
        for (std::size_t c; (c = p->next.fetch_add(1)) < p->chunks;) {
            auto* bytesOf = static_cast<volatile char*>(p->address);
            const std::size_t end = std::min(p->capacity, (c + 1) * kChunkBytes);
            for (std::size_t offset = c * kChunkBytes; offset < end; offset += page) bytesOf[offset] = 0;
            if (p->written.fetch_add(1) + 1 == p->chunks) {
                std::vector<Block> unmap;
                {
                    const std::lock_guard lock(m_mutex);
                    m_preparing.erase(std::find(m_preparing.begin(), m_preparing.end(), p));
                    keepSpare(Block{p->address, p->capacity}, unmap);
                }
                m_prepared.notify_all();
                for (const Block& b : unmap) ::munmap(b.address, b.capacity);
            }
        }
    }

    // A spare block that fits `bytes`, else a new mapping; nullptr when none can be mapped. While
    // no spare fits but a block being prepared does, the caller writes that block's remaining
    // chunks beside the preparing thread (or waits for the last ones being written), then takes
    // it if it is still spare.
    void* takeBlock(std::size_t bytes) const {
        const std::size_t wanted = pageRounded(bytes);
        {
            std::unique_lock lock(m_mutex);
            for (;;) {
                auto best = m_spare.end();
                for (auto it = m_spare.begin(); it != m_spare.end(); ++it)
                    if (fits(it->capacity, wanted) &&
                        (best == m_spare.end() || it->capacity < best->capacity))
                        best = it;
                if (best != m_spare.end()) {
                    const Block block = *best;
                    m_spare.erase(best);
                    m_spareBytes -= block.capacity;
                    m_inUse.emplace(block.address, block.capacity);
                    return block.address;
                }
                const auto coming =
                    std::find_if(m_preparing.begin(), m_preparing.end(),
                                 [wanted](const auto& p) { return fits(p->capacity, wanted); });
                if (coming == m_preparing.end()) break;
                const std::shared_ptr<Preparation> p = *coming;
                if (p->next.load() < p->chunks) {
                    lock.unlock();
                    writePages(p);
                    lock.lock();
                } else {
                    m_prepared.wait(lock);
                }
            }
        }
        void* address = ::mmap(nullptr, wanted, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (address == MAP_FAILED) return nullptr;
        const std::lock_guard lock(m_mutex);
        m_inUse.emplace(address, wanted);
        return address;
    }

    // Under m_mutex: keeps `block` spare, moving to `unmap` the oldest spares beyond the count or
    // the bytes, and the block itself when it is larger than the bytes.
    void keepSpare(const Block& block, std::vector<Block>& unmap) const {
        if (block.capacity > kSpareBlockMaxBytes) {
            unmap.push_back(block);
            return;
        }
        m_spare.push_back(block);
        m_spareBytes += block.capacity;
        while (static_cast<int>(m_spare.size()) > kMaxSpareBlocks || m_spareBytes > kSpareBlockMaxBytes) {
            unmap.push_back(m_spare.front());
            m_spareBytes -= m_spare.front().capacity;
            m_spare.pop_front();
        }
    }

    // Keeps the block spare (see keepSpare).
    void giveBack(void* address) const {
        std::vector<Block> unmap;
        {
            const std::lock_guard lock(m_mutex);
            const auto it = m_inUse.find(address);
            CV_Assert(it != m_inUse.end());
            const Block block{it->first, it->second};
            m_inUse.erase(it);
            keepSpare(block, unmap);
        }
        for (const Block& b : unmap) ::munmap(b.address, b.capacity);
    }

    mutable std::mutex m_mutex;
    mutable std::deque<Block> m_spare;             // oldest first
    mutable std::size_t m_spareBytes = 0;          // their capacities together
    mutable std::map<void*, std::size_t> m_inUse;  // mapped blocks held by images: their capacity
    mutable std::vector<std::shared_ptr<Preparation>> m_preparing;  // blocks being prepared
    mutable std::condition_variable m_prepared;                     // a prepared block became spare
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

int spareBlocksInPreparation() {
    return allocator().preparingCount();
}

void prepareSpareBlocks(std::size_t bytes, int count) {
    allocator().prepare(bytes, count);
}

void releaseSpareBlocks() {
    allocator().releaseSpares();
}

}  // namespace imaging
