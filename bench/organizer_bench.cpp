// Organizing cost: bursts, duplicates and people over a folder of synthetic
// prints (scene prints of 512 values, face prints of 128, the dimensions the
// vision layer produces).
//
// The folder: scenes of five frames a second apart, each frame a small
// variation of its scene; three faces per photo drawn from a cast whose
// members' faces vary around their own centre. Other scenes and other
// people are unrelated random directions.

#include <benchmark/benchmark.h>

#include <QDateTime>
#include <QTimeZone>
#include <random>
#include <vector>

#include "analysis/feature_print_store.h"
#include "analysis/photo_organizer.h"

namespace {

constexpr std::size_t kSceneDimension = 512;
constexpr std::size_t kFaceDimension = 128;

std::vector<float> randomDirection(std::mt19937& random, std::size_t dimension) {
    std::normal_distribution<float> normal;
    std::vector<float> values(dimension);
    for (float& v : values) v = normal(random);
    return values;
}

// `base` (a random direction of norm about √dimension) plus noise of relative size `spread`.
FeaturePrintPtr variation(std::mt19937& random, const std::vector<float>& base, float spread,
                          FeaturePrint::Kind kind, std::uint8_t version) {
    std::normal_distribution<float> noise(0.0f, spread);
    std::vector<float> values = base;
    for (float& v : values) v += noise(random);
    return std::make_shared<const FeaturePrint>(kind, version, std::move(values));
}

// Fills the print store and returns the organizer's input.
std::vector<OrganizerPhoto> makeFolder(std::size_t photoCount, std::size_t facesPerPhoto,
                                       std::size_t castSize) {
    std::mt19937 random(2026);
    FeaturePrintStore& store = FeaturePrintStore::shared();
    store.removeAll();

    std::vector<std::vector<float>> cast;
    for (std::size_t p = 0; p < castSize; ++p) cast.push_back(randomDirection(random, kFaceDimension));
    std::uniform_int_distribution<std::size_t> pickPerson(0, castSize - 1);
    std::uniform_real_distribution<float> score(0.2f, 0.9f);
    std::uniform_real_distribution<float> faceSpread(0.12f, 0.3f);

    const QDateTime start(QDate(2026, 5, 16), QTime(15, 0), QTimeZone::utc());
    std::vector<OrganizerPhoto> photos;
    std::vector<float> scene;
    for (std::size_t k = 0; k < photoCount; ++k) {
        const std::size_t sceneIndex = k / 5;
        if (k % 5 == 0) scene = randomDirection(random, kSceneDimension);
        OrganizerPhoto photo;
        photo.id = QUuid::createUuid();
        photo.fileName = QStringLiteral("IMG_%1.JPG").arg(k, 5, 10, QLatin1Char('0'));
        photo.capturedAt = start.addSecs(qint64(sceneIndex * 90 + k % 5));
        photo.combinedScore = score(random);
        photo.captureQuality = score(random);
        store.setScenePrint(
            variation(random, scene, 0.15f, FeaturePrint::Kind::scene, FeaturePrint::kSceneVersion),
            photo.id);
        for (std::size_t f = 0; f < facesPerPhoto; ++f) {
            OrganizerPhoto::Face face{QUuid::createUuid(), 0.9f, score(random)};
            store.setFacePrint(variation(random, cast[pickPerson(random)], faceSpread(random),
                                         FeaturePrint::Kind::face, FeaturePrint::kFaceVersion),
                               face.id);
            photo.faces.push_back(face);
        }
        photos.push_back(std::move(photo));
    }
    return photos;
}

void BM_Organize(benchmark::State& state) {
    const auto photoCount = std::size_t(state.range(0));
    const std::vector<OrganizerPhoto> photos = makeFolder(photoCount, 3, photoCount / 20);
    std::size_t groups = 0, people = 0;
    for (auto _ : state) {
        const OrganizationResult result = PhotoOrganizer::organize(photos);
        groups = result.groups.size();
        people = result.people.size();
        benchmark::DoNotOptimize(result);
    }
    state.counters["photos"] = double(photoCount);
    state.counters["faces"] = double(photoCount * 3);
    state.counters["groups"] = double(groups);
    state.counters["people"] = double(people);
    FeaturePrintStore::shared().removeAll();
}
BENCHMARK(BM_Organize)->Arg(3000)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_GroupScenes(benchmark::State& state) {
    const std::vector<OrganizerPhoto> photos = makeFolder(std::size_t(state.range(0)), 0, 1);
    for (auto _ : state) benchmark::DoNotOptimize(PhotoOrganizer::groupScenes(photos));
    FeaturePrintStore::shared().removeAll();
}
BENCHMARK(BM_GroupScenes)->Arg(3000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_ClusterPeople(benchmark::State& state) {
    const std::vector<OrganizerPhoto> photos = makeFolder(std::size_t(state.range(0)) / 3, 3, 150);
    for (auto _ : state) benchmark::DoNotOptimize(PhotoOrganizer::clusterPeople(photos));
    FeaturePrintStore::shared().removeAll();
}
BENCHMARK(BM_ClusterPeople)
    ->Arg(9000)
    ->Arg(15000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

}  // namespace
