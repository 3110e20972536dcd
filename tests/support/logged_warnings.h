#pragma once

// The warnings the toolkit's message handler receives, from any thread, while
// an instance lives. One instance at a time; the handler before it comes back
// when it goes.

#include <QStringList>
#include <QtGlobal>

#include <mutex>

namespace test_support {

class LoggedWarnings {
  public:
    LoggedWarnings() {
        const std::lock_guard lock(mutex());
        lines().clear();
        m_previous =
            qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
                if (type != QtWarningMsg) return;
                const std::lock_guard lock(mutex());
                lines().append(text);
            });
    }
    ~LoggedWarnings() { qInstallMessageHandler(m_previous); }
    LoggedWarnings(const LoggedWarnings&) = delete;
    LoggedWarnings& operator=(const LoggedWarnings&) = delete;

    QStringList taken() const {
        const std::lock_guard lock(mutex());
        return lines();
    }

  private:
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
    static QStringList& lines() {
        static QStringList l;
        return l;
    }
    QtMessageHandler m_previous = nullptr;
};

}  // namespace test_support
