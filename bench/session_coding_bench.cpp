// Session file coding at 10^4, 10^5 and 10^6 marked photos: encoding, decoding, and encoding plus
// the atomic write that a save does. Photos are keyed in hash order, as the model hands them over.
//
//   session_coding_bench [--benchmark_filter=…]

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <map>
#include <memory>

#include "library/session_store.h"

namespace {

std::unique_ptr<QTemporaryDir> g_dir;

// n photos in subfolders of a wedding folder, one in ten picked, rated or labelled.
const SessionStore::Session& sessionOf(std::int64_t n) {
    static std::map<std::int64_t, SessionStore::Session> made;
    auto it = made.find(n);
    if (it != made.end()) return it->second;
    SessionStore::Session s;
    s.folder = QStringLiteral("/home/fotografo/Casamentos/2024-06-01 Ana e Bruno");
    s.savedAt = 760000000.5;
    for (std::int64_t i = 0; i < n; ++i) {
        PhotoMarks m;
        m.isPicked = i % 3 == 0;
        m.rating = i % 6;
        if (i % 10 == 0) m.colorLabel = ColorLabel::green;
        const QString key =
            QStringLiteral("Cerimônia %1/DSC_%2.NEF").arg(i / 1000).arg(i, 7, 10, QLatin1Char('0'));
        s.files.insert(key, SessionStore::Entry{m, 25'000'000 + i});
    }
    return made.emplace(n, std::move(s)).first->second;
}

void args(benchmark::internal::Benchmark* b) {
    b->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->MinTime(0.5);
}

void BM_Encode(benchmark::State& state) {
    const SessionStore::Session& s = sessionOf(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(s.encode());
}
BENCHMARK(BM_Encode)->Apply(args);

void BM_Decode(benchmark::State& state) {
    const QByteArray json = sessionOf(state.range(0)).encode();
    for (auto _ : state) benchmark::DoNotOptimize(SessionStore::Session::decode(json));
    state.SetBytesProcessed(state.iterations() * json.size());
}
BENCHMARK(BM_Decode)->Apply(args);

// What a save costs once the file sizes are known: encoding and the atomic write.
void BM_EncodeAndWrite(benchmark::State& state) {
    const SessionStore::Session& s = sessionOf(state.range(0));
    const QString path = g_dir->filePath(QStringLiteral("session.json"));
    for (auto _ : state) benchmark::DoNotOptimize(SessionStore::write(s, path));
}
BENCHMARK(BM_EncodeAndWrite)->Apply(args);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    g_dir = std::make_unique<QTemporaryDir>();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_dir.reset();
    return 0;
}
