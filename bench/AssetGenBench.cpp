// How long making the game's data takes: the build runs it whenever the
// generator changes, so the whole folder should take well under a second.
#include <benchmark/benchmark.h>

#include "tools/assettool/generate/GameData.h"
#include "tools/assettool/generate/GamePictures.h"
#include "tools/assettool/generate/GameSounds.h"
#include "tools/assettool/generate/GenMesh.h"

using namespace assetgen;

// Times the making of the game's data with Google Benchmark: once as a whole through
// BuildGameData, then by kind, so that a slow total can be traced to meshes, pictures, fonts or
// sounds. Each pass makes its results afresh and hands them to DoNotOptimize, which makes the
// compiler treat them as used and so keeps the work in the loop. The benchmark functions hold no
// state of their own and depend on no order.
static void BM_WholeDataFolderInMemory(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(BuildGameData());
}
BENCHMARK(BM_WholeDataFolderInMemory)->Unit(benchmark::kMillisecond);

// The time covers shaping and T3D encoding together, and one pass is the sum over all the meshes
// below.
static void BM_Meshes(benchmark::State& state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(EncodeT3D(MakeEggMesh()));
        benchmark::DoNotOptimize(EncodeT3D(MakeTreeMesh()));
        benchmark::DoNotOptimize(EncodeT3D(MakeFenceMesh()));
        benchmark::DoNotOptimize(EncodeT3D(MakeRockMesh()));
        benchmark::DoNotOptimize(EncodeT3D(MakeMoaiMesh()));
    }
}
BENCHMARK(BM_Meshes)->Unit(benchmark::kMillisecond);

// Pictures are made but not encoded here, unlike the meshes and sounds, so the groups' times don't
// cover the same steps.
static void BM_Pictures(benchmark::State& state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(MakeTitle());
        benchmark::DoNotOptimize(MakeSplat());
        benchmark::DoNotOptimize(MakeSpark());
        benchmark::DoNotOptimize(MakeEggs());
        benchmark::DoNotOptimize(MakeGrass());
        benchmark::DoNotOptimize(MakeShadow());
        benchmark::DoNotOptimize(MakeStar());
    }
}
BENCHMARK(BM_Pictures)->Unit(benchmark::kMillisecond);

static void BM_Fonts(benchmark::State& state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(MakeBigFont());
        benchmark::DoNotOptimize(MakeSmallFont());
    }
}
BENCHMARK(BM_Fonts)->Unit(benchmark::kMillisecond);

static void BM_Sounds(benchmark::State& state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(EncodeWav(MakeCoinSound()));
        benchmark::DoNotOptimize(EncodeWav(MakeRollSound()));
        benchmark::DoNotOptimize(EncodeWav(MakeCrackSound()));
        benchmark::DoNotOptimize(EncodeWav(MakeChickenSound()));
        benchmark::DoNotOptimize(EncodeWav(MakeRoosterSound()));
    }
}
BENCHMARK(BM_Sounds)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
