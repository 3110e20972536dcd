#pragma once

// Turns SIGTERM, SIGINT and SIGHUP into a Qt signal on the main thread, so
// that a `kill`, a Ctrl+C in the terminal or a closed terminal quit the
// application through its ordinary path (aboutToQuit, the marks written).
//
// The handlers only write the signal number to a socket pair (the self-pipe);
// a socket notifier on the main thread reads it and emits received(). One
// instance per process; installing a second one fails. A signal that was
// ignored when the instance was made (nohup) stays ignored. The destructor
// puts the earlier handlers back and closes the pair. Main thread.

#include <QObject>

class QSocketNotifier;

class TerminationSignals final : public QObject {
    Q_OBJECT
  public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

  Q_SIGNALS:
    void received(int signalNumber);

  private:
    void drain();

    bool m_installed = false;
    QSocketNotifier* m_notifier = nullptr;
};
