// Search queries through the service client's request executor on the
// two-thread runtime, against a recording loopback server that answers every
// search with the same small page. Measures what the request side adds to a
// request: visitor data from the pool, the cached client version, the context,
// headers and body, the answer's reading.
#include "orvo/net/async/runtime.hpp"
#include "orvo/net/testing/loopback_server.hpp"
#include "skimmer/client/query.hpp"
#include "skimmer/client/skimmer.hpp"

#include <asio/co_spawn.hpp>
#include <asio/use_future.hpp>
#include <benchmark/benchmark.h>

#include <future>
#include <vector>

namespace {

using orvo::net::testing::RecordedRequest;
using orvo::net::testing::Reply;

// An answer the search reader accepts: no results.
constexpr std::string_view kSearchPage
    = R"({"contents":{"twoColumnSearchResultsRenderer":{"primaryContents":)"
      R"({"sectionListRenderer":{"contents":[]}}}},"responseContext":{}})";

Reply answer(const RecordedRequest& request)
{
    if (request.target == "/music") {
        return {200, {{"Set-Cookie", "__Secure-YEC=QmVuY2g; Path=/"}}, ""};
    }
    if (request.target.ends_with("/sw.js")) {
        return {200, {}, R"({"INNERTUBE_CONTEXT_CLIENT_VERSION":"2.20250101.01.00"})"};
    }
    return {200, {}, std::string(kSearchPage)};
}

void BM_ConcurrentSearches(benchmark::State& state)
{
    const int in_flight = static_cast<int>(state.range(0));
    orvo::net::testing::LoopbackServer server(answer);
    orvo::net::async::Runtime runtime(2);
    skimmer::client::ClientSettings settings;
    const std::string base = server.origin();
    settings.origins = {base + "/www", base + "/music", base + "/m", base + "/api"};
    const auto client = *skimmer::client::Skimmer::create(runtime.executor(), settings);
    const auto query = client.query();
    std::int64_t failures = 0;
    for (auto _ : state) {
        std::vector<std::future<std::expected<skimmer::model::SearchResult, skimmer::error::Error>>> runs;
        runs.reserve(static_cast<std::size_t>(in_flight));
        for (int i = 0; i < in_flight; ++i) {
            runs.push_back(asio::co_spawn(runtime.executor(), query.search("abc"), asio::use_future));
        }
        for (auto& run : runs) {
            failures += run.get() ? 0 : 1;
        }
    }
    state.SetItemsProcessed(state.iterations() * in_flight);
    state.counters["failures"] = static_cast<double>(failures);
}
BENCHMARK(BM_ConcurrentSearches)->Arg(1)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
