#pragma once

// Private to platform/vision: networks built from model files read once per
// process (ModelLocator::read), for the networks of the face pass.
//
// ModelInstances<T> holds instances of a network whose use is not thread-safe
// (an OpenCV dnn Net keeps its activations inside): a caller borrows one for
// the length of a call and has it to itself; instances are built side by side
// from the file's shared bytes, as many as the peak number of concurrent
// calls, and outlive the threads that used them. SharedModel<T> holds one
// read-only model for every thread at once (the landmark cascade).
//
// Both look the file up on every call: a file that changes (path, size or
// modification time) is read again and its old instances dropped; a file
// that cannot be used is not parsed again until it changes; a file that goes
// missing fails the call with the missing-model text.

#include "platform/vision/face_detector.h"
#include "platform/vision/model_locator.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <istream>
#include <memory>
#include <mutex>
#include <streambuf>
#include <utility>
#include <vector>

namespace ModelInstancesDetail {

// The bytes of a model file as an input stream, without a copy.
class ByteStreamBuffer : public std::streambuf {
  public:
    explicit ByteStreamBuffer(const QByteArray& bytes) {
        char* begin = const_cast<char*>(bytes.constData());
        setg(begin, begin, begin + bytes.size());
    }
};

}  // namespace ModelInstancesDetail

class ByteStream : private ModelInstancesDetail::ByteStreamBuffer, public std::istream {
  public:
    explicit ByteStream(const QByteArray& bytes)
        : ModelInstancesDetail::ByteStreamBuffer(bytes), std::istream(this) {}
};

template <class T>
class ModelInstances {
  public:
    // Builds an instance from the file's bytes; throws std::exception when
    // they are no usable model.
    using Build = std::function<std::unique_ptr<T>(const QByteArray&)>;

    ModelInstances(QString fileName, Build build)
        : m_fileName(std::move(fileName)), m_build(std::move(build)) {}

    // An instance borrowed until the lease ends.
    class Lease {
      public:
        Lease(ModelInstances* owner, std::unique_ptr<T> instance, ModelLocator::FileStamp stamp)
            : m_owner(owner), m_instance(std::move(instance)), m_stamp(std::move(stamp)) {}
        Lease(Lease&&) = default;
        Lease& operator=(Lease&&) = delete;
        ~Lease() {
            if (m_instance) m_owner->giveBack(std::move(m_instance), m_stamp);
        }
        T& operator*() const { return *m_instance; }
        T* operator->() const { return m_instance.get(); }

      private:
        ModelInstances* m_owner;
        std::unique_ptr<T> m_instance;
        ModelLocator::FileStamp m_stamp;
    };

    // Throws VisionError (missing or broken model file).
    Lease borrow() {
        const auto stamp = ModelLocator::stamp(m_fileName);
        if (!stamp) throw VisionError(ModelLocator::missingText(m_fileName));
        std::shared_ptr<const QByteArray> bytes;
        {
            std::lock_guard lock(m_mutex);
            if (!(m_stamp == *stamp)) {
                m_stamp = *stamp;
                m_idle.clear();
                m_bytes.reset();
                m_failed = false;
            }
            if (m_failed) throw VisionError(ModelLocator::brokenText(m_fileName));
            if (!m_idle.empty()) {
                std::unique_ptr<T> instance = std::move(m_idle.back());
                m_idle.pop_back();
                return Lease(this, std::move(instance), m_stamp);
            }
            bytes = m_bytes;
        }
        ModelLocator::FileStamp built = *stamp;
        if (!bytes) {
            const auto file = ModelLocator::read(m_fileName);
            if (!file) throw VisionError(ModelLocator::missingText(m_fileName));
            bytes = file->bytes;
            built = file->stamp;
            std::lock_guard lock(m_mutex);
            if (m_stamp == built) m_bytes = bytes;
        }
        std::unique_ptr<T> instance;
        try {
            instance = m_build(*bytes);  // outside the lock: lanes build side by side
        } catch (const std::exception&) {
        }
        if (!instance) {
            std::lock_guard lock(m_mutex);
            if (m_stamp == built) m_failed = true;
            throw VisionError(ModelLocator::brokenText(m_fileName));
        }
        return Lease(this, std::move(instance), built);
    }

  private:
    void giveBack(std::unique_ptr<T> instance, const ModelLocator::FileStamp& stamp) {
        std::lock_guard lock(m_mutex);
        if (m_stamp == stamp) m_idle.push_back(std::move(instance));
    }

    const QString m_fileName;
    const Build m_build;
    std::mutex m_mutex;  // guards the members below
    ModelLocator::FileStamp m_stamp;
    std::shared_ptr<const QByteArray> m_bytes;
    std::vector<std::unique_ptr<T>> m_idle;
    bool m_failed = false;
};

template <class T>
class SharedModel {
  public:
    // Builds the model from the file's bytes; throws std::exception when they
    // are no usable model. The bytes are not kept.
    using Build = std::function<std::shared_ptr<const T>(const QByteArray&)>;

    SharedModel(QString fileName, Build build) : m_fileName(std::move(fileName)), m_build(std::move(build)) {}

    // The model; throws VisionError (missing or broken model file). Callers
    // that arrive while it is being built wait for that build.
    std::shared_ptr<const T> get() {
        const auto stamp = ModelLocator::stamp(m_fileName);
        if (!stamp) throw VisionError(ModelLocator::missingText(m_fileName));
        std::lock_guard lock(m_mutex);
        if (!(m_stamp == *stamp)) {
            const auto file = ModelLocator::read(m_fileName);
            if (!file) throw VisionError(ModelLocator::missingText(m_fileName));
            m_model.reset();
            m_stamp = file->stamp;
            try {
                m_model = m_build(*file->bytes);
            } catch (const std::exception&) {
            }
            m_failed = !m_model;
        }
        if (m_failed) throw VisionError(ModelLocator::brokenText(m_fileName));
        return m_model;
    }

  private:
    const QString m_fileName;
    const Build m_build;
    std::mutex m_mutex;  // held while the model is built; guards the members below
    ModelLocator::FileStamp m_stamp;
    std::shared_ptr<const T> m_model;
    bool m_failed = false;
};
