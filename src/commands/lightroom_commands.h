#pragma once

// "Enviar ao Lightroom" and opening exported photos in Lightroom Classic.
//
// A hand-off builds one inbox entry per file (the photo and, when the export
// settings ask for it, its RAW companions, with the photo's marks when
// ratings are sent), reinstalls the plugin and writes the inbox on the
// commands' worker thread, then opens Lightroom and waits on a monotonic clock
// for the plugin's acknowledgement, looking every half second (10 s when
// Lightroom was running, 90 s when it had to be opened). Without an answer it
// falls back to opening the photos in Lightroom's import, as it does at once
// when Lightroom cannot reach the inbox (LightroomHandoff::inboxReachable).
// `isExporting` is set
// for the whole hand-off; every step reports through `exportStatus`.
//
// Main thread; nothing blocks it: launches are asynchronous and the wait is a
// timer.

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <functional>
#include <optional>
#include <vector>

#include "analysis/color_label.h"
#include "commands/command_services.h"
#include "commands/lightroom_inbox.h"

class LightroomCommands final : public QObject {
    Q_OBJECT

  public:
    using TextCallback = std::function<void(const QString&)>;

    struct Timing {
        int runningLimitMs = 10000;
        int openedLimitMs = 90000;
        int pollIntervalMs = 500;
    };

    // One photo as the hand-off sees it.
    struct Photo {
        QString path;
        std::int64_t rating = 0;
        bool isPicked = false;
        bool isRejected = false;
        std::optional<ColorLabel> colorLabel;
    };

    explicit LightroomCommands(CommandServices services, QObject* parent = nullptr);

    // Sends the pre-selection, or the photos with `ids` (a photo's context menu).
    // Does nothing while a long file command runs.
    void sendToLightroom(const std::optional<std::vector<QUuid>>& ids = std::nullopt);

    // After an export: opens the folder in Lightroom; `done` gets the status text.
    void openFolderInLightroom(const QString& folder, TextCallback done);
    // The import fallback: opens the files (each once) in Lightroom.
    void openPhotosInLightroom(const QStringList& files, TextCallback done);

    // Shortened limits (tests).
    void setTiming(const Timing& timing) { m_timing = timing; }

    // The entries of a hand-off, in order, and the files they name (blocking:
    // lists the photos' folders for RAW companions).
    static std::vector<LightroomHandoff::InboxEntry> buildEntries(const std::vector<Photo>& photos,
                                                                  bool includeRawPairs, bool sendRatings);

  Q_SIGNALS:
    // A hand-off ended and its final status is set.
    void sendFinished();

  private:
    struct Wait;
    void send(const QString& requestID, const QStringList& files, TextCallback done);
    void poll(const std::shared_ptr<Wait>& wait);
    void finishSend(const QString& text, bool sentRatings);

    CommandServices m_s;
    Timing m_timing;
};
