// focus-accuracy: how well the out-of-focus judgement holds on the labelled
// fixture photos and on degraded copies of the sharp ones (see focus_trial.h).
//
//   focus-accuracy [--labels FILE] [--lanes N] [--only TEXT] [--list] [--values]
//
// Prints one line per row of the focus table: how many copies were flagged out
// of focus of how many, as recall (rows that should be flagged) or as the
// false-flag rate (sharp and soft photos, sharp photos with noise), for all the
// photos and then apart for photos whose long side is at least 300 pixels and
// for smaller ones (thumbnail-sized face crops, where 1 % of the long side is a
// pixel and a half). --list also
// prints every copy judged wrong with its sharpness value and face count, and
// every copy that could not be analysed; --values prints every copy's value
// first (path, copy, label, value, faces, flagged; tab-separated). --only keeps the photos whose path
// contains TEXT. Labels default to tests/data/focus_labels.tsv of the source
// tree; photos come from $VANTELIO_FIXTURES_DIR or the asset cache. Numbers are
// written with a decimal point, whatever the desktop's language.

#include <QCoreApplication>
#include <QDir>
#include <QImageReader>
#include <QTemporaryDir>
#include <QThreadPool>
#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>
#include <vector>

#include "bench_fixtures.h"
#include "bench_text.h"
#include "focus_trial.h"
#include "vision_threads.h"

namespace {

void print(const QString& line) {
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

const char* labelName(FocusTrial::Label label) {
    switch (label) {
        case FocusTrial::Label::sharp:
            return "sharp";
        case FocusTrial::Label::soft:
            return "soft";
        case FocusTrial::Label::blurred:
            return "blurred";
    }
    return "";
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QString labels = QStringLiteral(VANTELIO_SOURCE_DIR "/tests/data/focus_labels.tsv");
    int lanes = 3;
    QString only;
    bool list = false;
    bool values = false;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (arg == QLatin1String("--labels") && i + 1 < args.size()) {
            labels = args[++i];
        } else if (arg == QLatin1String("--lanes") && i + 1 < args.size()) {
            lanes = std::clamp(args[++i].toInt(), 1, 64);
        } else if (arg == QLatin1String("--only") && i + 1 < args.size()) {
            only = args[++i];
        } else if (arg == QLatin1String("--list")) {
            list = true;
        } else if (arg == QLatin1String("--values")) {
            values = true;
        } else {
            std::fprintf(
                stderr,
                "usage: focus-accuracy [--labels FILE] [--lanes N] [--only TEXT] [--list] [--values]\n");
            return 2;
        }
    }

    QString error;
    std::vector<FocusTrial::Photo> photos = FocusTrial::readLabels(labels, benchFixturesDir(), &error);
    if (!error.isEmpty()) {
        std::fprintf(stderr, "focus-accuracy: %s\n", qPrintable(error));
        return 2;
    }
    if (!only.isEmpty())
        photos.erase(std::remove_if(photos.begin(), photos.end(),
                                    [&](const FocusTrial::Photo& p) { return !p.relative.contains(only); }),
                     photos.end());
    if (photos.empty()) {
        std::fprintf(stderr, "focus-accuracy: no labelled photo found (run scripts/setup)\n");
        return 1;
    }
    std::map<FocusTrial::Label, int> perLabel;
    for (const auto& p : photos) ++perLabel[p.label];
    print(QStringLiteral("focus-accuracy: %1 photos (%2 sharp, %3 soft, %4 blurred)")
              .arg(photos.size())
              .arg(perLabel[FocusTrial::Label::sharp])
              .arg(perLabel[FocusTrial::Label::soft])
              .arg(perLabel[FocusTrial::Label::blurred]));

    // Every (photo, copy) pair any row counts, judged once.
    std::map<std::pair<std::size_t, FocusTrial::Copy>, FocusTrial::Outcome> outcomes;
    for (const FocusTrial::Row& row : FocusTrial::rows())
        for (const auto& [copy, from] : row.items)
            for (std::size_t p = 0; p < photos.size(); ++p)
                if (std::find(from.begin(), from.end(), photos[p].label) != from.end())
                    outcomes[{p, copy}] = {};

    configureBenchVisionLibraries(lanes);
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "focus-accuracy: no temporary folder\n");
        return 1;
    }
    std::mutex lock;
    QThreadPool pool;
    pool.setMaxThreadCount(lanes);
    for (auto& entry : outcomes) {
        const auto key = entry.first;
        pool.start([&, key] {
            FocusTrial::Outcome outcome = FocusTrial::judge(photos[key.first], key.second, dir.path());
            const std::lock_guard guard(lock);
            outcomes[key] = std::move(outcome);
        });
    }
    pool.waitForDone();

    if (values)
        for (const auto& [key, o] : outcomes)
            print(QStringLiteral("%1\t%2\t%3\t%4\t%5\t%6")
                      .arg(photos[key.first].relative, QString::fromUtf8(FocusTrial::copyName(key.second)),
                           QString::fromLatin1(labelName(photos[key.first].label)),
                           QString::fromLatin1(fixed(o.value, 1)))
                      .arg(o.faces)
                      .arg(o.flagged ? 1 : 0));

    std::vector<bool> small(photos.size());
    for (std::size_t p = 0; p < photos.size(); ++p) {
        const QSize size = QImageReader(photos[p].path).size();
        small[p] = std::max(size.width(), size.height()) < 300;
    }
    const auto share = [](int k, int n) {
        return QStringLiteral("%1 of %2 (%3)")
            .arg(k)
            .arg(n)
            .arg(QString::fromLatin1(fixed(n ? double(k) / n : 0, 3)));
    };
    for (const FocusTrial::Row& row : FocusTrial::rows()) {
        int flagged = 0, total = 0;
        int largeFlagged = 0, largeTotal = 0;
        std::vector<QString> wrong;
        for (const auto& [copy, from] : row.items) {
            for (std::size_t p = 0; p < photos.size(); ++p) {
                if (std::find(from.begin(), from.end(), photos[p].label) == from.end()) continue;
                const FocusTrial::Outcome& o = outcomes[{p, copy}];
                ++total;
                flagged += o.flagged ? 1 : 0;
                if (!small[p]) {
                    ++largeTotal;
                    largeFlagged += o.flagged ? 1 : 0;
                }
                if (o.flagged != row.flagWanted || !o.analysed)
                    wrong.push_back(
                        QStringLiteral("    %1 [%2, %3] value %4, %5 face(s)%6")
                            .arg(photos[p].relative, QString::fromUtf8(FocusTrial::copyName(copy)),
                                 QString::fromLatin1(labelName(photos[p].label)),
                                 QString::fromLatin1(fixed(o.value, 1)))
                            .arg(o.faces)
                            .arg(o.analysed ? QString() : QStringLiteral(", not analysed: ") + o.error));
            }
        }
        const double rate = total ? double(flagged) / total : 0;
        print(QStringLiteral("%1  flagged %2 of %3  %4 %5   photos >= 300 px: %6   smaller: %7")
                  .arg(QString::fromLatin1(row.name).leftJustified(44))
                  .arg(flagged, 3)
                  .arg(total, 3)
                  .arg(row.flagWanted ? QStringLiteral("recall") : QStringLiteral("false flags"))
                  .arg(QString::fromLatin1(fixed(rate, 3)))
                  .arg(share(largeFlagged, largeTotal), share(flagged - largeFlagged, total - largeTotal)));
        if (list)
            for (const QString& line : wrong) print(line);
    }
    return 0;
}
