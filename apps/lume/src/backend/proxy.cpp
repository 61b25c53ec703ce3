/*
 * Builds Invidious latest_version addresses and probes them until one serves bytes. `instances`
 * gathers the list from the ORVO_LUME_INVIDIOUS variable, then the endpoints' defaults.
 * `resolve_stream` walks that list and tries each kFormats entry in order for every instance,
 * using one client whose time-out and stop token come from ProbeLimits. A probe asks for a small
 * byte range and takes the first non-empty success that is not an HTML page. That answer becomes a
 * ProxyStream with the format's fixed mime type and quality.
 */
#include "backend/proxy.hpp"

#include "orvo/base/text.hpp"
#include "orvo/base/utf8.hpp"
#include "orvo/net/http/client_builder.hpp"
#include "orvo/net/http/percent_encode.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstdlib>

namespace backend::proxy {
namespace {

struct ProxyFormat {
    std::uint32_t itag;
    std::string_view quality;
    std::string_view mime_type;
};

// Tried in this order for each instance, so itag 22 is asked before itag 18; the mime types are
// stated here, not read from the answer.
constexpr std::array<ProxyFormat, 2> kFormats {{
    {22, "720p", R"(video/mp4; codecs="avc1.64001F, mp4a.40.2")"},
    {18, "360p", R"(video/mp4; codecs="avc1.42001E, mp4a.40.2")"},
}};

constexpr std::string_view kUserAgent
    = "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 Safari/537.36";
// With 2048, the Range header reads "bytes=0-2047", which is exactly kProbeBytes bytes, and the
// same figure caps the body.
constexpr std::size_t kProbeBytes = 2048;

// An instance that cannot reach the video answers with its own error page, often with a
// success status; such a page is no stream.
bool is_html_page(const orvo::net::http::Response& response)
{
    // The header value is trimmed and compared ignoring case, so " Text/HTML; charset=utf-8"
    // counts.
    if (const auto type = response.headers.get("Content-Type");
        type && orvo::text::starts_with_ignoring_ascii_case(orvo::text::trim(*type), "text/html")) {
        return true;
    }
    // Without such a header, an HTML body is still recognised by its opening tag once leading
    // whitespace is skipped.
    const std::string_view body = orvo::text::trim_start(response.body);
    return orvo::text::starts_with_ignoring_ascii_case(body, "<!doctype html")
        || orvo::text::starts_with_ignoring_ascii_case(body, "<html");
}

} // namespace

std::string latest_version_url(std::string_view instance, std::string_view video_id, std::uint32_t itag)
{
    // Every trailing slash goes, so an instance ending in "//" still gets exactly one "/" before
    // latest_version.
    while (instance.ends_with('/')) {
        instance.remove_suffix(1);
    }
    return fmt::format("{}/latest_version?id={}&itag={}&local=true", instance,
        orvo::net::http::percent_encode(video_id), itag);
}

std::vector<std::string> instances(const model::ServiceEndpoints& endpoints)
{
    std::vector<std::string> list;
    // Configured instances come first, so they are tried before the built-in ones; duplicates are
    // kept.
    if (const char* configured = std::getenv("ORVO_LUME_INVIDIOUS"); configured != nullptr) {
        const std::string text = orvo::utf8::to_lossy(configured);
        std::string_view rest = text;
        while (true) {
            const auto comma = rest.find(',');
            // For " a, ,b" the items are "a", an empty one that is dropped, and "b"; substr with
            // npos takes the rest of the text.
            const std::string_view item = orvo::text::trim(rest.substr(0, comma));
            if (!item.empty()) {
                list.emplace_back(item);
            }
            if (comma == std::string_view::npos) {
                break;
            }
            rest.remove_prefix(comma + 1);
        }
    }
    list.insert(list.end(), endpoints.invidious_instances.begin(), endpoints.invidious_instances.end());
    return list;
}

std::optional<ProxyStream> resolve_stream(
    std::string_view video_id, std::span<const std::string> instance_list, const ProbeLimits& limits)
{
    auto client = orvo::net::http::blocking_client()
                      .user_agent(std::string(kUserAgent))
                      .timeout(limits.attempt_timeout)
                      .stop_with(limits.stop)
                      .build();
    if (!client) {
        return std::nullopt;
    }
    // One deadline covers all attempts. It is checked only before each attempt, so the last one
    // may run up to attempt_timeout past it.
    const auto deadline = std::chrono::steady_clock::now() + limits.deadline;
    orvo::net::http::GetOptions options;
    options.headers.emplace_back("Range", fmt::format("bytes=0-{}", kProbeBytes - 1));
    // An instance that ignores the range and sends more fails the attempt rather than
    // streaming a whole video into memory.
    options.body_limit = kProbeBytes;
    for (const std::string& instance : instance_list) {
        for (const ProxyFormat& format : kFormats) {
            if (std::chrono::steady_clock::now() >= deadline || limits.stop.stop_requested()) {
                return std::nullopt;
            }
            std::string url = latest_version_url(instance, video_id, format.itag);
            const auto response = client->get(url, options);
            // A missing response, a non-success status, an empty body or an error page all just
            // move on to the next format or instance.
            if (response && response->is_success() && !response->body.empty() && !is_html_page(*response)) {
                return ProxyStream {
                    .video_id = std::string(video_id),
                    .url = std::move(url),
                    .mime_type = std::string(format.mime_type),
                    .quality = std::string(format.quality),
                    .itag = format.itag,
                    .has_audio = true,
                };
            }
        }
    }
    return std::nullopt;
}

} // namespace backend::proxy
