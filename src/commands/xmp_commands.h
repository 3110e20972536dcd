#pragma once

// "Gravar estrelas e rejeitadas em XMP (RAW)": writes the stars and rejections
// of the photos into the XMP sidecars of their RAW files (the photo itself
// when it is a RAW file, otherwise its RAW companions). DNG files are skipped:
// their metadata lives inside them. A RAW file without stars, not rejected and
// without a sidecar is left alone; one with a sidecar gets its rating cleared.
//
// Main thread. Choosing the files and writing them run on the commands'
// worker thread while `isExporting` is set; the outcome goes to
// `exportStatus` and the failures to `lastError`. Refused while another long
// file command runs.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

#include "analysis/photo_item.h"
#include "commands/command_services.h"

class XmpCommands {
  public:
    struct Photo {
        QString path;
        std::int64_t rating = 0;
        bool isRejected = false;
    };
    struct Target {
        QString rawPath;
        std::int64_t rating = 0;
        bool isRejected = false;
    };
    struct Selection {
        std::vector<Target> targets;
        int dngCount = 0;
    };
    struct Outcome {
        int created = 0;
        int updated = 0;
        QStringList failures;
    };

    explicit XmpCommands(CommandServices services) : m_s(services) {}

    void writeXMPSidecars();
    // Photos with at least one star / rejected photos (the menus enable the command with them).
    qint64 ratedCount() const;
    qint64 rejectedCount() const;

    // Blocking file work, any thread.
    static Selection selectTargets(const std::vector<Photo>& photos);
    static Outcome writeSidecarsBatch(const std::vector<Target>& targets);
    // The status text of a run with targets.
    static QString statusText(const Outcome& outcome, int dngCount);

  private:
    CommandServices m_s;
};
