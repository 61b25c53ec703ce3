// Many requests at once through the two-thread runtime and the asynchronous
// HTTP client, against the recording loopback server.
#include "orvo/net/async/http_client.hpp"
#include "orvo/net/async/runtime.hpp"
#include "orvo/net/testing/loopback_server.hpp"

#include <benchmark/benchmark.h>

#include <atomic>
#include <future>

namespace {

using orvo::net::async::HttpClient;
using orvo::net::async::HttpResult;
using orvo::net::async::Method;
using orvo::net::async::Request;
using orvo::net::async::Runtime;
using orvo::net::testing::LoopbackServer;
using orvo::net::testing::RecordedRequest;
using orvo::net::testing::Reply;

// Each iteration starts in_flight POST requests at once and blocks until the last callback has
// run. A request counts as failed if it has no result or its status is not 200, and failures are
// summed over all iterations.
void BM_ConcurrentRequests(benchmark::State& state)
{
    const int in_flight = static_cast<int>(state.range(0));
    // Every request gets a 200 reply with a 2048-byte body.
    LoopbackServer server([](const RecordedRequest&) { return Reply {200, {}, std::string(2048, 'x')}; });
    Runtime runtime(2);
    const HttpClient client = *HttpClient::create(runtime.executor());
    std::int64_t failures = 0;
    for (auto _ : state) {
        // Reset on each iteration. Each callback decrements left, and only the one that brings it
        // to zero fulfils the promise, so set_value runs once.
        std::atomic<int> left {in_flight};
        std::atomic<int> failed {0};
        std::promise<void> done;
        for (int i = 0; i < in_flight; ++i) {
            Request request {Method::Post, server.origin() + "/youtubei/v1/search?prettyPrint=false"};
            request.header("content-type", "application/json");
            request.body = R"({"query":"abc"})";
            client.start(std::move(request), [&](HttpResult result) {
                if (!result || result->status != 200) {
                    ++failed;
                }
                if (--left == 0) {
                    done.set_value();
                }
            });
        }
        done.get_future().wait();
        failures += failed.load();
    }
    // Items are requests: with Arg(200), each iteration adds 200.
    state.SetItemsProcessed(state.iterations() * in_flight);
    state.counters["failures"] = static_cast<double>(failures);
}
// Real time is used because the requests run on the runtime's threads, not on the timing thread.
BENCHMARK(BM_ConcurrentRequests)->Arg(1)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
