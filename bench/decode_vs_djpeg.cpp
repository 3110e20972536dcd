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
//   decode_vs_djpeg [RUNS] [DIR]    (RUNS = 7 unless said; djpeg from PATH)
//
// With DIR, its .jpg files are decoded in turn (e.g. from make-camera-jpegs);
// without, one generated camera-like file. The load of the machine is printed
// first: read the ratios against it.

#include <spawn.h>
#include <sys/wait.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "bench_text.h"
#include "camera_jpeg.h"
#include "platform/imaging/image_decoder.h"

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

QByteArray loadText() {
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly)) return "?";
    return file.readAll().trimmed();
}

}  // namespace

int main(int argc, char** argv) {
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
    std::printf("load average after: %s\n", loadText().constData());
    return failures == 0 ? 0 : 1;
}
