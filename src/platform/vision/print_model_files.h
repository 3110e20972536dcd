#pragma once

// Private to platform/vision: finding and loading the print networks' model
// files, shared by the scene and face printers.

#include "platform/vision/feature_print.h"
#include "platform/vision/model_locator.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace PrintModelFiles {

// A model file as found on disk. A failed load is retried only when the file
// found differs (another path, size or modification time), so a corrupt file is
// not read again for every photo.
struct FileStamp {
    QString path;
    qint64 size = -1;
    QDateTime modified;

    bool operator==(const FileStamp&) const = default;
};

// The file through the model locator, or nothing when it is not installed.
std::optional<FileStamp> locate(const QString& fileName);
FileStamp stampOf(const QString& path);

// The printers of one kind for the whole process. A call borrows an idle
// printer (or makes one) and has it to itself until it is done, so a network is
// never used by two threads at once; the number of printers follows the peak
// number of concurrent calls, and printers outlive the pool threads that used
// them (no reload when a worker thread expires). A model that failed to load is
// not read again until the file found changes.
template <class Printer>
class PrinterPool {
  public:
    // `make(paths)` builds a printer from the located model files (in the order
    // of `fileNames`); `use(printer)` runs on a ready printer.
    template <class Make, class Use>
    FeaturePrintResult run(const QStringList& fileNames, Make&& make, Use&& use) {
        std::unique_ptr<Printer> printer = borrow();
        if (!printer) {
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
            printer = make(paths);  // slow: loads the networks, outside the lock
            if (!printer->isReady()) {
                std::lock_guard lock(m_mutex);
                m_failedStamps = stamps;
                m_failedError = printer->error();
                return {nullptr, m_failedError};
            }
        }
        // A printer whose call threw is dropped rather than trusted again.
        FeaturePrintResult result = use(*printer);
        std::lock_guard lock(m_mutex);
        m_idle.push_back(std::move(printer));
        return result;
    }

  private:
    std::unique_ptr<Printer> borrow() {
        std::lock_guard lock(m_mutex);
        if (m_idle.empty()) return nullptr;
        std::unique_ptr<Printer> printer = std::move(m_idle.back());
        m_idle.pop_back();
        return printer;
    }

    std::mutex m_mutex;  // guards the members below
    std::vector<std::unique_ptr<Printer>> m_idle;
    std::vector<FileStamp> m_failedStamps;
    QString m_failedError;
};

}  // namespace PrintModelFiles
