// 24-megapixel JPEGs decoded by the image services and by libjpeg-turbo (the
// same library) side by side: at full size, at 1/2 and at 1/8 (djpeg -scale N/8;
// ours asked for the long side that DCT scale gives), and to the 1,600 px
// analysis size (libjpeg at the 1/2 scale it starts from). Two references:
//  - `djpeg`, libjpeg-turbo's own program: its time includes starting its
//    process, and it writes its rows to /dev/null as they come, never holding
//    the image;
//  - "held": the same library in this process decoding into one buffer the
//    size of the image, allocated for the decode and freed after it, as any
//    program that keeps the image must.
// Runs alternate djpeg, held, ours; each line gives the median wall time of
// each and the ratios of ours to both.
//
// Then the first full-size decode of a process, each run in a fresh process
// of this program (after a 1/8 decode of the same file, so that the code and
// the file are warm and only the memory of the full-size image is new): with
// no spare memory, with the spare memory prepared ahead (imaging::
// prepareSpareBlocks for what imaging::spareMemoryOfDecode says, finished
// before the decode asks, as a run's start does ahead of its first photo), and
// with the preparation started at the same moment as the decode (which then
// waits for the block being prepared). Runs alternate djpeg and the three; the
// "held" column is empty there.
//
//   decode_vs_djpeg [RUNS] [DIR]    (RUNS = 7 unless said; djpeg from PATH)
//
// With DIR, its .jpg files are decoded in turn (e.g. from make-camera-jpegs);
// without, one generated camera-like file. The load of the machine is printed
// first: read the ratios against it.

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <jpeglib.h>

#include "bench_text.h"
#include "camera_jpeg.h"
#include "platform/imaging/image_decoder.h"
#include "platform/imaging/spare_image_memory.h"

extern char** environ;

namespace {

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double seconds(std::chrono::steady_clock::time_point from) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

// One djpeg run; negative when it could not run.
double runDjpeg(const std::string& djpeg, int eighths, const std::string& file) {
    const std::string scale = std::to_string(eighths) + "/8";
    std::vector<std::string> args{djpeg, "-scale", scale, "-outfile", "/dev/null", file};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, djpeg.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return seconds(start);
}

// One decode by libjpeg into a buffer that holds the whole image; negative on failure.
double runHeld(const std::string& file, int eighths, int& longSide) {
    const auto start = std::chrono::steady_clock::now();
    FILE* in = std::fopen(file.c_str(), "rb");
    if (in == nullptr) return -1;
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr err{};
    cinfo.err = jpeg_std_error(&err);  // the bench's own files: libjpeg's default exit on error
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, in);
    jpeg_read_header(&cinfo, TRUE);
    cinfo.scale_num = static_cast<unsigned>(eighths);
    cinfo.scale_denom = 8;
    cinfo.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&cinfo);
    longSide = static_cast<int>(std::max(cinfo.output_width, cinfo.output_height));
    const std::size_t stride = std::size_t{cinfo.output_width} * 3;
    const std::unique_ptr<JSAMPLE[]> image(new JSAMPLE[stride * cinfo.output_height]);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = image.get() + stride * cinfo.output_scanline;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    std::fclose(in);
    return seconds(start);
}

double runOurs(const QString& file, int maxLongSide, int expectLongSide) {
    const auto start = std::chrono::steady_clock::now();
    const imaging::ImageResult result = imaging::decodeImage(file, maxLongSide);
    const double took = seconds(start);
    if (!result || (expectLongSide >= 0 && std::max(result.image.cols, result.image.rows) != expectLongSide))
        return -1;
    return took;
}

// How a child process meets its first full-size decode.
enum class FirstDecode { unprepared, preparedAhead, preparedAlongside };
constexpr const char* kFirstDecodeModes[] = {"unprepared", "ahead", "alongside"};

// In a child process: the first full-size decode of `file`, prepared as `mode` says. Prints its
// wall time in seconds; the exit status says whether it decoded.
int firstDecodeChild(const QString& file, FirstDecode mode) {
    if (!imaging::decodeImage(file, 1).ok()) return 1;  // code and file warm, no large image yet
    const imaging::SpareMemoryNeed need = imaging::spareMemoryOfDecode(file, 0);
    std::thread preparing;
    if (mode == FirstDecode::preparedAhead) {
        imaging::prepareSpareBlocks(need.bytes, need.count);
    } else if (mode == FirstDecode::preparedAlongside) {
        preparing = std::thread([need] { imaging::prepareSpareBlocks(need.bytes, need.count); });
    }
    const auto start = std::chrono::steady_clock::now();
    const bool ok = imaging::decodeImage(file, 0).ok();
    const double took = seconds(start);
    if (preparing.joinable()) preparing.join();
    std::printf("%.6f\n", took);
    return ok ? 0 : 1;
}

// One first decode in a fresh process of this program; negative when it failed.
double runFirstDecode(const std::string& self, const std::string& file, FirstDecode mode) {
    std::vector<std::string> args{self, "--first-decode", kFirstDecodeModes[int(mode)], file};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int out[2];
    if (::pipe(out) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    pid_t pid = 0;
    const bool spawned = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string text;
    char buffer[64];
    for (ssize_t got; spawned && (got = ::read(out[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, std::size_t(got));
    ::close(out[0]);
    int status = 0;
    if (!spawned || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return QByteArray::fromStdString(text).trimmed().toDouble();
}

QByteArray loadText() {
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly)) return "?";
    return file.readAll().trimmed();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--first-decode") == 0) {
        QCoreApplication app(argc, argv);
        for (int m = 0; m < 3; ++m)
            if (std::strcmp(argv[2], kFirstDecodeModes[m]) == 0)
                return firstDecodeChild(QString::fromLocal8Bit(argv[3]), FirstDecode(m));
        return 2;
    }
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const QString djpegPath = QStandardPaths::findExecutable(QStringLiteral("djpeg"));
    if (djpegPath.isEmpty()) {
        std::fprintf(stderr, "decode_vs_djpeg: djpeg not found (apt install libjpeg-turbo-progs)\n");
        return 2;
    }
    QTemporaryDir dir;
    QStringList files;
    if (argc > 2) {
        const QDir given(QString::fromLocal8Bit(argv[2]));
        for (const QString& name : given.entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name))
            files.append(given.filePath(name));
    } else {
        files.append(dir.filePath(QStringLiteral("camera.jpg")));
        if (!camera_jpeg::write(files.front(), camera_jpeg::cameraLike(camera_jpeg::smoothScene(1), 1))) {
            std::fprintf(stderr, "decode_vs_djpeg: cannot write %s\n", qPrintable(files.front()));
            return 1;
        }
    }
    if (files.isEmpty()) {
        std::fprintf(stderr, "decode_vs_djpeg: no .jpg file in %s\n", argv[2]);
        return 2;
    }
    const std::string djpeg = QFile::encodeName(djpegPath).toStdString();
    std::vector<std::string> natives;
    qint64 bytes = 0;
    for (const QString& file : files) {
        natives.push_back(QFile::encodeName(file).toStdString());
        bytes += QFile(file).size();
    }
    std::printf("%d file(s), %s MB on average; load average %s; median of %d, in turn djpeg, held, ours\n",
                int(files.size()), fixed(double(bytes) / double(files.size()) / 1e6, 1).constData(),
                loadText().constData(), runs);
    std::printf("%-22s %9s %9s %9s %8s %8s\n", "scale", "djpeg ms", "held ms", "ours ms", "/djpeg", "/held");

    struct Case {
        const char* name;
        int eighths;        // libjpeg's scale
        int analysisBound;  // what we ask for instead of that scale's size; 0: that size
    };
    const Case cases[] = {
        {"full size", 8, 0}, {"1/2", 4, 0}, {"1/8", 1, 0}, {"analysis 1600 (1/2)", 4, 1600}};
    for (std::size_t f = 0; f < natives.size(); ++f) {  // page cache and dynamic loader warm
        (void)runDjpeg(djpeg, 8, natives[f]);
        (void)runOurs(files[int(f)], 0, -1);
    }
    int failures = 0;
    for (const Case& c : cases) {
        std::vector<double> theirs, held, ours;
        for (int r = 0; r < runs; ++r) {
            const std::size_t f = std::size_t(r) % natives.size();
            int heldLongSide = 0;
            theirs.push_back(runDjpeg(djpeg, c.eighths, natives[f]));
            held.push_back(runHeld(natives[f], c.eighths, heldLongSide));
            const int ask = c.analysisBound > 0 ? c.analysisBound : c.eighths == 8 ? 0 : heldLongSide;
            const int expect = c.analysisBound > 0 ? std::min(c.analysisBound, heldLongSide) : heldLongSide;
            ours.push_back(runOurs(files[int(f)], ask, expect));
        }
        if (*std::min_element(theirs.begin(), theirs.end()) < 0 ||
            *std::min_element(held.begin(), held.end()) < 0 ||
            *std::min_element(ours.begin(), ours.end()) < 0) {
            std::printf("%-22s failed\n", c.name);
            ++failures;
            continue;
        }
        const double a = median(theirs), h = median(held), b = median(ours);
        std::printf("%-22s %9s %9s %9s %8s %8s\n", c.name, fixed(a * 1000, 1).constData(),
                    fixed(h * 1000, 1).constData(), fixed(b * 1000, 1).constData(),
                    fixed(b / a, 2).constData(), fixed(b / h, 2).constData());
    }

    // The first full-size decode of a process, against djpeg's full-size run.
    const std::string self = QFile::encodeName(QCoreApplication::applicationFilePath()).toStdString();
    struct FirstCase {
        const char* name;
        FirstDecode mode;
    };
    const FirstCase firsts[] = {{"first, unprepared", FirstDecode::unprepared},
                                {"first, prepared ahead", FirstDecode::preparedAhead},
                                {"first, prepared along", FirstDecode::preparedAlongside}};
    std::vector<double> theirs;
    std::vector<std::vector<double>> first(std::size(firsts));
    for (int r = 0; r < runs; ++r) {
        const std::size_t f = std::size_t(r) % natives.size();
        theirs.push_back(runDjpeg(djpeg, 8, natives[f]));
        for (std::size_t c = 0; c < std::size(firsts); ++c)
            first[c].push_back(runFirstDecode(self, natives[f], firsts[c].mode));
    }
    const bool djpegRan = *std::min_element(theirs.begin(), theirs.end()) >= 0;
    for (std::size_t c = 0; c < std::size(firsts); ++c) {
        if (!djpegRan || *std::min_element(first[c].begin(), first[c].end()) < 0) {
            std::printf("%-22s failed\n", firsts[c].name);
            ++failures;
            continue;
        }
        const double a = median(theirs), b = median(first[c]);
        std::printf("%-22s %9s %9s %9s %8s %8s\n", firsts[c].name, fixed(a * 1000, 1).constData(), "-",
                    fixed(b * 1000, 1).constData(), fixed(b / a, 2).constData(), "-");
    }
    std::printf("load average after: %s\n", loadText().constData());
    return failures == 0 ? 0 : 1;
}
