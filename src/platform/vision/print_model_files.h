#pragma once

// Private to platform/vision: finding and loading the print networks' model
// files, shared by the scene and face printers.

#include "platform/vision/feature_print.h"
#include "platform/vision/model_locator.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <vector>

namespace PrintModelFiles {

using ModelLocator::FileStamp;
using ModelLocator::stampOf;

// The file through the model locator, or nothing when it is not installed.
std::optional<FileStamp> locate(const QString& fileName);

// Tells the log (for developers, category "vantelio.vision") that the model
// file at `path` was refused, and why.
void logRefusal(const QString& path, const char* reason);

// A network parsed from its file's bytes once per process and copied for every
// printer after the first: parsing a model file is slow (the scene network's
// takes ~0.4 s of CPU, every lane that prints needs its own network) while a
// copy takes milliseconds (a ResNetGraph's copies share its weights) and
// computes exactly what the file's network does. The network first parsed is kept for the process, one per
// file; a file that changes (path, size or modification time) is read again.
// A file whose bytes the parse refuses stays refused until it changes: the
// refusal is logged once, and later copies throw at once without reading it.
//
// Threads: any. One parse at a time per instance: lanes that need a network
// while it is being parsed wait for that parse instead of reading the file
// too; copies are made side by side, outside the lock.
template <class Net>
class ModelCopies {
  public:
    // A copy of the network in `path`, parsed by `parse(bytes, net)` the first
    // time (it throws std::exception when the bytes are no usable network).
    // Throws std::runtime_error when the file cannot be read or was refused.
    template <class Parse>
    std::unique_ptr<Net> copy(const QString& path, Parse&& parse) {
        const FileStamp stamp = stampOf(path);
        std::shared_ptr<const Net> original;
        {
            std::lock_guard reading(m_reading);
            const auto it = m_read.find(stamp.path);
            if (it != m_read.end() && it->second.stamp == stamp) {
                if (it->second.refused) throw std::runtime_error("model file refused");
                original = it->second.net;
            }
            if (!original) {
                const auto file = ModelLocator::readFile(path);
                if (!file) throw std::runtime_error("model file unreadable");
                auto loaded = std::make_shared<Net>();
                try {
                    parse(*file->bytes, *loaded);
                } catch (const std::exception& error) {
                    m_read[stamp.path] = {file->stamp, nullptr, true};
                    logRefusal(file->stamp.path, error.what());
                    throw;
                }
                original = loaded;
                m_read[stamp.path] = {file->stamp, original, false};
            }
        }
        return std::make_unique<Net>(*original);
    }

  private:
    struct Entry {
        FileStamp stamp;
        std::shared_ptr<const Net> net;  // null when refused
        bool refused = false;
    };
    std::mutex m_reading;  // held while a file is read and parsed; guards m_read
    std::map<QString, Entry> m_read;
};

// The printers of one kind for the whole process. A call borrows an idle
// printer (or makes one) and has it to itself until it is done, so a network is
// never used by two threads at once. There are at most `maxPrinters` printers
// (each holds a whole copy of its network's weights): a call that finds them
// all busy waits for one. Printers outlive the pool threads that used them (no
// reload when a worker thread expires). A model that failed to load is not
// read again until the file found changes.
template <class Printer>
class PrinterPool {
  public:
    explicit PrinterPool(int maxPrinters) : m_max(std::max(1, maxPrinters)) {}

    // `make(paths)` builds a printer from the located model files (in the order
    // of `fileNames`); `use(printer)` runs on a ready printer.
    template <class Make, class Use>
    FeaturePrintResult run(const QStringList& fileNames, Make&& make, Use&& use) {
        Slot slot(*this);
        if (!slot.printer) {
            std::vector<FileStamp> stamps;
            QStringList paths;
            for (const QString& name : fileNames) {
                auto stamp = locate(name);
                if (!stamp) return {nullptr, ModelLocator::missingText(name)};
                paths.append(stamp->path);
                stamps.push_back(std::move(*stamp));
            }
            {
                std::lock_guard lock(m_mutex);
                if (m_failedStamps == stamps) return {nullptr, m_failedError};
            }
            slot.printer = make(paths);  // slow: loads the networks, outside the lock
            if (!slot.printer->isReady()) {
                std::lock_guard lock(m_mutex);
                m_failedStamps = stamps;
                m_failedError = slot.printer->error();
                return {nullptr, m_failedError};
            }
        }
        // A printer whose call threw is dropped rather than trusted again.
        FeaturePrintResult result = use(*slot.printer);
        slot.keep = true;
        return result;
    }

  private:
    // One of the pool's places, held for a call: an idle printer, or room to
    // make one. Given back (with its printer when `keep`) when the call ends.
    struct Slot {
        explicit Slot(PrinterPool& pool) : pool(pool) {
            std::unique_lock lock(pool.m_mutex);
            pool.m_free.wait(lock, [&] { return !pool.m_idle.empty() || pool.m_count < pool.m_max; });
            if (!pool.m_idle.empty()) {
                printer = std::move(pool.m_idle.back());
                pool.m_idle.pop_back();
            } else {
                ++pool.m_count;
            }
        }
        ~Slot() {
            {
                std::lock_guard lock(pool.m_mutex);
                if (keep && printer)
                    pool.m_idle.push_back(std::move(printer));
                else
                    --pool.m_count;
            }
            pool.m_free.notify_one();
        }
        Slot(const Slot&) = delete;
        Slot& operator=(const Slot&) = delete;

        PrinterPool& pool;
        std::unique_ptr<Printer> printer;
        bool keep = false;
    };

    const int m_max;
    std::mutex m_mutex;  // guards the members below
    std::condition_variable m_free;
    int m_count = 0;  // printers made or being made, idle or in use
    std::vector<std::unique_ptr<Printer>> m_idle;
    std::vector<FileStamp> m_failedStamps;
    QString m_failedError;
};

}  // namespace PrintModelFiles
