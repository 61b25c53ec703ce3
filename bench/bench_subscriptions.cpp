// Subscription questions over a large library: 10,000 videos, 1,000 creators and 100
// subscriptions spelled every way a device or the library spells them (ids, handles,
// addresses). The watch and channel pages ask one channel per frame; the Subscriptions page
// asks for its rows and feed; the action tree asks every creator; sync captures them all.
// The Subscriptions page is asked again of a library where all of 10,000 creators are
// subscribed, once with the lists unchanged since the last time and once after a change.

#include "action_tree/action_tree.hpp"
#include "model/library.hpp"
#include "sync/sync_snapshot.hpp"

#include <benchmark/benchmark.h>

#include <string>

namespace {

model::Library large_library(int channels = 1000, int subscribed = 100)
{
    model::Library library;
    for (int i = 0; i < channels; ++i) {
        model::Channel channel;
        channel.id = "UCbenchChannel" + std::to_string(100'000'000 + i);
        channel.name = "Creator " + std::to_string(i);
        channel.handle = "@creator" + std::to_string(i);
        channel.seed = channel.id;
        library.channels.push_back(std::move(channel));
    }
    for (int i = 0; i < 10'000; ++i) {
        model::Video video;
        video.id = "video" + std::to_string(i);
        video.title = "Episode " + std::to_string(i);
        const auto& channel = library.channels[static_cast<std::size_t>(i % channels)];
        video.channel_id = channel.id;
        video.channel_name = channel.name;
        library.videos.push_back(std::move(video));
    }
    for (int i = 0; i < subscribed; ++i) {
        const auto& channel = library.channels[static_cast<std::size_t>(i * channels / subscribed)];
        switch (i % 4) {
        case 0:
            library.subscriptions.push_back(channel.id);
            break;
        case 1:
            library.subscriptions.push_back(channel.handle);
            break;
        case 2:
            library.subscriptions.push_back("https://www.youtube.com/" + channel.handle);
            break;
        default:
            library.subscriptions.push_back("https://youtube.com/channel/" + channel.id);
            break;
        }
    }
    return library;
}

const model::Library& library()
{
    static const model::Library value = large_library();
    return value;
}

void BM_IsSubscribed(benchmark::State& state)
{
    const std::string& id = library().channels[990].id;
    for (auto _ : state) {
        benchmark::DoNotOptimize(library().is_subscribed(id));
    }
}
BENCHMARK(BM_IsSubscribed)->Unit(benchmark::kMicrosecond);

void BM_SubscriptionsPage(benchmark::State& state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(library().subscribed_channels());
        benchmark::DoNotOptimize(library().subscription_feed());
    }
}
BENCHMARK(BM_SubscriptionsPage)->Unit(benchmark::kMillisecond);

void BM_SubscriptionsPageAllSubscribed(benchmark::State& state)
{
    model::Library library = large_library(10'000, 10'000);
    const bool changed = state.range(0) != 0;
    const std::string extra = "https://www.youtube.com/@someone-else";
    for (auto _ : state) {
        if (changed) {
            state.PauseTiming();
            if (!library.subscriptions.erase(extra))
                library.subscriptions.push_back(extra);
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(library.subscribed_channels());
        benchmark::DoNotOptimize(library.subscription_feed());
    }
    state.counters["subscriptions"] = static_cast<double>(library.subscriptions.size());
}
BENCHMARK(BM_SubscriptionsPageAllSubscribed)
    ->ArgName("changed")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);

void BM_ActionTree(benchmark::State& state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(action_tree::application_resource(library(), model::Screen::home()));
    }
}
BENCHMARK(BM_ActionTree)->Unit(benchmark::kMillisecond);

void BM_SyncCapture(benchmark::State& state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(device_sync::SyncSnapshot::capture(library()));
    }
}
BENCHMARK(BM_SyncCapture)->Unit(benchmark::kMillisecond);

// The snapshot the window offers devices at start and at every re-sync, on a library of N
// channels, all subscribed with a recorded time, and N channels unsubscribed since: what the UI
// thread spends on it, at 100, 1,000 and 10,000.
void BM_SyncCaptureWithChanges(benchmark::State& state)
{
    const auto count = static_cast<int>(state.range(0));
    model::Library library = large_library(2 * count, count);
    for (const auto& entry : library.subscriptions) {
        library.subscription_changes.emplace(entry, 1'700'000'000);
    }
    for (int i = 0; i < count; ++i) {
        library.subscription_changes.emplace(
            "https://www.youtube.com/@gone" + std::to_string(i), 1'700'000'100);
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(device_sync::SyncSnapshot::capture(library));
    }
    state.counters["entries"] = static_cast<double>(library.subscription_changes.size());
}
BENCHMARK(BM_SyncCaptureWithChanges)->Arg(100)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond);

} // namespace
