#include "app/termination_signals.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QSocketNotifier>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <iterator>

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The write end is read by the handler; -1 while no instance is installed.
std::atomic<int> g_writeEnd{-1};
int g_readEnd = -1;
// The actions in place before ours, put back by the destructor.
struct sigaction g_previous[std::size(kSignals)];

extern "C" void onTerminationSignal(int number) {
    const int saved = errno;
    const int fd = g_writeEnd.load();
    if (fd >= 0) {
        const unsigned char byte = static_cast<unsigned char>(number);
        // A full pipe drops the byte: a quit is already pending then.
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = saved;
}

}  // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
    if (g_writeEnd.load() >= 0) return;
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, pair) != 0) return;
    g_readEnd = pair[0];
    g_writeEnd.store(pair[1]);
    m_notifier = new QSocketNotifier(g_readEnd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::drain);

    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
        ::sigaction(kSignals[i], nullptr, &g_previous[i]);
        // A signal the starting process chose to ignore (nohup, a background
        // job's SIGINT) stays ignored.
        if (g_previous[i].sa_handler == SIG_IGN) continue;
        ::sigaction(kSignals[i], &action, nullptr);
    }
    m_installed = true;
}

TerminationSignals::~TerminationSignals() {
    if (!m_installed) return;
    for (std::size_t i = 0; i < std::size(kSignals); ++i) ::sigaction(kSignals[i], &g_previous[i], nullptr);
    const int writeEnd = g_writeEnd.exchange(-1);
    delete m_notifier;
    ::close(writeEnd);
    ::close(g_readEnd);
    g_readEnd = -1;
}

void TerminationSignals::drain() {
    unsigned char bytes[16];
    ssize_t n = 0;
    while ((n = ::read(g_readEnd, bytes, sizeof bytes)) > 0)
        for (ssize_t i = 0; i < n; ++i) Q_EMIT received(bytes[i]);
}
