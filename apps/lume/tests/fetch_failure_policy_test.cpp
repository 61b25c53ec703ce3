// One failure policy for the live service, through the real fetch worker and live backends
// against a stand-in service on loopback: a failure is named by its kind (the transport's
// error kind, the HTTP status), one user action costs a bounded number of requests, a query
// the service failed is not asked of it again within the same request, and a wait the
// service asked for (Retry-After) holds every client of the program: nothing is sent before
// it ends. yt-dlp's failures are named from its own message, never from the id it carries.

#include "backend/ytdlp/error_line.hpp"
#include "fetch/backend_factory.hpp"
#include "fetch/failure_cause.hpp"
#include "fetch_worker_harness.hpp"
#include "live_service_stub.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace {

using namespace std::chrono_literals;
using api::FetchReply;
using api::FetchRequest;
using backend::FailureCause;
using lume_test::LiveServiceStub;
using Reply = LiveServiceStub::Reply;

std::size_t api_calls(const LiveServiceStub& stub, std::string_view endpoint)
{
    const std::string path = fmt::format("/youtubei/v1/{}?", endpoint);
    std::size_t count = 0;
    for (const auto& request : stub.api_requests()) {
        if (request.target.find(path) != std::string::npos) {
            ++count;
        }
    }
    return count;
}

// The worker with the live service as its primary source (no yt-dlp), repeating a failed
// attempt twice as the program does.
api::FetchHandle live_worker(const LiveServiceStub& stub)
{
    api::FetchWorkerSetup setup = lume_test::scripted_setup(std::nullopt, std::nullopt);
    setup.scope = std::make_shared<backend::RequestScope>();
    auto settings = stub.settings();
    settings.retry_count = 2;
    setup.backends.new_live = api::standard_backend_factory(setup.endpoints, settings, setup.scope).new_live;
    return api::spawn_fetch_worker(std::move(setup));
}

// Replies until the search's own (a failure or an answer), and the connection labels seen.
struct SearchOutcome {
    std::optional<FetchReply::Search> search;
    std::vector<std::string> labels;
};

SearchOutcome search_outcome(api::FetchHandle& handle, std::string_view query)
{
    SearchOutcome outcome;
    while (auto reply = handle.replies.recv_timeout(30s)) {
        if (const auto* connection = reply->get_if<FetchReply::Connection>()) {
            outcome.labels.push_back(connection->label);
        } else if (const auto* search = reply->get_if<FetchReply::Search>();
                   search && search->query == query) {
            outcome.search = *search;
            return outcome;
        }
    }
    ADD_FAILURE() << "no answer to the search " << query;
    return outcome;
}

struct PolicyCase {
    std::string name;
    Reply answer;
    FailureCause cause;
    std::size_t searches; // what one search costs
    std::string label; // the last connection label
};

TEST(FailurePolicy, OneSearchCostsABoundedNumberOfRequestsNamedByTheirKind)
{
    const std::vector<PolicyCase> cases {
        {"500", Reply {500, {}, R"({"error":{"code":500,"message":"tls handshake of the backend"}})"},
            FailureCause::ServiceError, 3, "service error"},
        {"403", Reply {403, {}, R"({"error":{"code":403,"message":"ssl says no"}})"}, FailureCause::Refused,
            1, "refused"},
        {"429 with Retry-After", Reply {429, {{"Retry-After", "30"}}, R"({"error":{"code":429}})"},
            FailureCause::RateLimited, 1, "rate limited"},
        {"consent page",
            Reply {200, {{"Content-Type", "text/html"}},
                "<!DOCTYPE html><html><body>Before you continue: consent</body></html>"},
            FailureCause::ConsentPage, 3, "blocked: consent page"},
    };
    for (const PolicyCase& c : cases) {
        SCOPED_TRACE(c.name);
        LiveServiceStub stub;
        stub.route([&c](std::string_view, const nlohmann::json&) { return std::optional<Reply>(c.answer); });
        api::FetchHandle handle = live_worker(stub);

        lume_test::submit(handle, FetchRequest::Search {"tls basics"});
        const SearchOutcome outcome = search_outcome(handle, "tls basics");
        ASSERT_TRUE(outcome.search);
        ASSERT_TRUE(outcome.search->error);
        // Named by the status or the page, not by the words of the query or the service's text.
        EXPECT_EQ(outcome.search->cause, c.cause) << *outcome.search->error;
        ASSERT_FALSE(outcome.labels.empty());
        EXPECT_EQ(outcome.labels.back(), c.label);
        // The primary source's attempts, and no second source asking the same again.
        EXPECT_EQ(api_calls(stub, "search"), c.searches);
        EXPECT_LE(stub.requests_to("/music").size(), c.searches) << "one start page per attempt at most";
    }
}

TEST(FailurePolicy, AWaitTheServiceAskedForHoldsEveryRequestUntilItEnds)
{
    LiveServiceStub stub;
    stub.route([](std::string_view, const nlohmann::json&) {
        return std::optional<Reply>(Reply {429, {{"Retry-After", "30"}}, R"({"error":{"code":429}})"});
    });
    api::FetchHandle handle = live_worker(stub);
    lume_test::submit(handle, FetchRequest::Search {"synth"});
    ASSERT_TRUE(search_outcome(handle, "synth").search);
    const std::size_t sent = stub.api_requests().size();
    const std::size_t pages = stub.requests_to("/").size();
    ASSERT_EQ(sent, 1U);

    // Within the wait: another search, the feed, a video and a creator ask the service nothing.
    lume_test::submit(handle, FetchRequest::Search {"other"});
    lume_test::submit(handle, FetchRequest::Trending {});
    lume_test::submit(handle, FetchRequest::Video {"vidTls00001"});
    lume_test::submit(handle, FetchRequest::Channel {"UCsynthlab00000000000000"});
    std::vector<FetchReply> replies;
    while (auto reply = handle.replies.recv_timeout(30s)) {
        replies.push_back(std::move(*reply));
        if (const auto* channel = replies.back().get_if<FetchReply::Channel>()) {
            EXPECT_EQ(channel->cause, FailureCause::RateLimited);
            break;
        }
    }
    EXPECT_EQ(stub.api_requests().size(), sent);
    EXPECT_EQ(stub.requests_to("/").size(), pages) << "not even a start page or a version page";
    for (const FetchReply& reply : replies) {
        if (const auto* video = reply.get_if<FetchReply::Video>()) {
            EXPECT_EQ(video->cause, FailureCause::RateLimited);
        }
    }
}

TEST(FailurePolicy, YtDlpFailuresAreNamedFromItsMessageNotFromTheId)
{
    struct Line {
        std::string text;
        FailureCause cause;
    };
    const std::vector<Line> lines {
        {"ERROR: [youtube] abcTLSssl12: Video unavailable. This video has been removed by the uploader",
            FailureCause::NotFound},
        {"ERROR: [youtube] tls-cert-01: Private video. Sign in if you've been granted access",
            FailureCause::NotFound},
        {"ERROR: [youtube] sslTimedOut: Unable to download API page: HTTP Error 403: Forbidden",
            FailureCause::Refused},
        {"ERROR: [youtube] x1: Unable to download API page: HTTP Error 429: Too Many Requests",
            FailureCause::RateLimited},
        {"ERROR: [youtube] x1: Unable to download webpage: HTTP Error 503: Service Unavailable",
            FailureCause::ServiceError},
        {"ERROR: [youtube] x1: Unable to download webpage: <urlopen error [SSL: CERTIFICATE_VERIFY_FAILED] "
         "certificate verify failed: unable to get local issuer certificate (_ssl.c:1006)>",
            FailureCause::Certificate},
        {"ERROR: [youtube] x1: Unable to download webpage: <urlopen error [Errno -2] Name or service not "
         "known>",
            FailureCause::NoConnection},
        {"ERROR: [youtube] x1: Unable to download webpage: The read operation timed out",
            FailureCause::TimedOut},
        {"ERROR: [youtube] tls: something new", FailureCause::Other},
    };
    for (const Line& line : lines) {
        EXPECT_EQ(backend::ytdlp::cause_of_error_line(line.text), line.cause) << line.text;
    }
}

} // namespace
