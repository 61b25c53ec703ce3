// Load and save of Automerge documents, side by side with the reference implementation
// (@automerge/automerge under Node, timed by tools/automerge-node/bench.js on the same files).

#include "orvo/automerge/document.hpp"
#include "orvo/runtime/tests/temp_folder.hpp"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace am = orvo::automerge;

namespace {

// 10,000 changes, each setting one key of a map (a history-like document).
std::vector<uint8_t> make_many_changes()
{
    // Each of the 10,000 iterations commits its own transaction, so the saved history holds 10,000
    // changes. The keys cycle through i % 2000, so there are only 2,000 distinct keys, each
    // written 5 times; for example, i = 2001 overwrites video-1.
    auto doc = am::Document::create();
    am::ObjId entries;
    for (int i = 0; i < 10000; ++i) {
        auto tx = doc.transaction();
        if (i == 0) {
            // The map is created in the first transaction only, and its ObjId is reused by every
            // later one.
            entries = tx.put_object(am::ObjId::root(), "entries", am::ObjType::Map).value();
        }
        (void)tx.put(entries, "video-" + std::to_string(i % 2000),
            std::string(R"({"present":true,"watched_at_ms":)") + std::to_string(1700000000000 + i) + "}");
        // Committed with no message and a timestamp that rises by 1 per change.
        tx.commit(std::nullopt, 1700000000000 + i);
    }
    return doc.save();
}

// One map with 5,000 keys.
std::vector<uint8_t> make_many_keys()
{
    auto doc = am::Document::create();
    // One transaction and one commit, so all 5,000 keys arrive in a single change.
    auto tx = doc.transaction();
    auto likes = tx.put_object(am::ObjId::root(), "likes", am::ObjType::Map).value();
    // 7919 shares no factor with 100000 and i stays below 100000, so all 5,000 keys are distinct;
    // for example, i = 13 gives 102947 % 100000, which is video-id-2947. Every third value is
    // false.
    for (int i = 0; i < 5000; ++i) {
        (void)tx.put(likes, "video-id-" + std::to_string(i * 7919 % 100000), i % 3 != 0);
    }
    tx.commit();
    return doc.save();
}

const std::vector<uint8_t>& many_changes()
{
    // Built on first use and then shared by the load, save and reference benchmarks.
    static const auto bytes = make_many_changes();
    return bytes;
}

const std::vector<uint8_t>& many_keys()
{
    static const auto bytes = make_many_keys();
    return bytes;
}

// Only the load is timed; the bytes counter reports the input size.
void load(benchmark::State& state, const std::vector<uint8_t>& bytes)
{
    for (auto _ : state) {
        auto doc = am::Document::load(bytes);
        benchmark::DoNotOptimize(doc);
    }
    state.counters["bytes"] = static_cast<double>(bytes.size());
}

void save(benchmark::State& state, const std::vector<uint8_t>& bytes)
{
    // The document is parsed once, outside the timed loop, so only save is measured.
    auto doc = am::Document::load(bytes).value();
    for (auto _ : state) {
        auto saved = doc.save();
        benchmark::DoNotOptimize(saved);
    }
}

void BM_Load10kChanges(benchmark::State& state)
{
    load(state, many_changes());
}
void BM_Save10kChanges(benchmark::State& state)
{
    save(state, many_changes());
}
void BM_Load5kKeys(benchmark::State& state)
{
    load(state, many_keys());
}
void BM_Save5kKeys(benchmark::State& state)
{
    save(state, many_keys());
}

// Runs the reference on the same bytes once and reports its per-operation times.
void BM_ReferenceNode(benchmark::State& state)
{
    namespace fs = std::filesystem;
    const orvo::testing::TempFolder temp;
    const fs::path& dir = temp.path();
    auto write = [&](const char* name, const std::vector<uint8_t>& bytes) {
        std::ofstream(dir / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return (dir / name).string();
    };
    auto changes_file = write("10k-changes.automerge", many_changes());
    auto keys_file = write("5k-keys.automerge", many_keys());
    // LUME_SOURCE_DIR must be defined at compile time; the node script is run from its own folder.
    std::string tools = std::string(LUME_SOURCE_DIR) + "/tools/automerge-node";
    // Paths are single-quoted for the shell, and node's stderr is discarded.
    std::string command
        = "cd '" + tools + "' && node bench.js '" + changes_file + "' '" + keys_file + "' 2>/dev/null";
    // Output accumulates across iterations; it holds one run only because this benchmark is
    // registered with Iterations(1).
    std::string output;
    for (auto _ : state) {
        FILE* pipe = popen(command.c_str(), "r");
        if (pipe == nullptr) {
            state.SkipWithError("could not run node");
            return;
        }
        char buffer[4096];
        size_t n = 0;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
            output.append(buffer, n);
        }
        pclose(pipe);
    }
    // Parsed without exceptions; on bad input is_discarded is true. The script's output is keyed
    // by file path, each entry holding load_ms and save_ms.
    auto figures = nlohmann::json::parse(output, nullptr, false);
    if (figures.is_discarded() || !figures.contains(changes_file)) {
        state.SkipWithError("the reference did not run (is tools/automerge-node/node_modules installed?)");
        return;
    }
    state.counters["node_load_10k_changes_ms"] = figures[changes_file]["load_ms"].get<double>();
    state.counters["node_save_10k_changes_ms"] = figures[changes_file]["save_ms"].get<double>();
    state.counters["node_load_5k_keys_ms"] = figures[keys_file]["load_ms"].get<double>();
    state.counters["node_save_5k_keys_ms"] = figures[keys_file]["save_ms"].get<double>();
}

} // namespace

BENCHMARK(BM_Load10kChanges)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Save10kChanges)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load5kKeys)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Save5kKeys)->Unit(benchmark::kMillisecond);
// One iteration, because each iteration launches node and times all four operations itself.
BENCHMARK(BM_ReferenceNode)->Iterations(1)->Unit(benchmark::kMillisecond);
