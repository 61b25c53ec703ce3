#pragma once

#include "backend/backend.hpp"
#include "backend/live/live_backend.hpp"
#include "backend/proxy.hpp"
#include "orvo/media/image_fetcher.hpp"
#include "orvo/media/image_store.hpp"

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The diagnostic probes: modes that run instead of the window and report, as plain text,
// what the backends and the media engine really give. They never retry and never fill in
// a result of their own.
namespace entry {

// Where a diagnostic mode writes its lines: the process's standard output and error, or,
// for tests, two texts in memory.
class ModeOutput {
public:
    ModeOutput() = default;
    [[nodiscard]] static ModeOutput captured();

    // One line; the line break is added.
    void out(std::string_view line);
    void err(std::string_view line);

    [[nodiscard]] const std::string& out_text() const { return out_; }
    [[nodiscard]] const std::string& err_text() const { return err_; }

private:
    bool capture_ = false;
    std::string out_;
    std::string err_;
};

// How a diagnostic mode ended: the exit status (0 after running to its end, 2 when a probe
// found nothing, 3 when the engine probe saw no frame), or the debug form of the error it
// returns (exit status 1, printed as "Error: " and that text).
using ModeResult = std::expected<int, std::string>;

inline constexpr int kFoundNothing = 2;
inline constexpr int kNoFrame = 3;

// Builds a backend for a probe, or says why it could not.
using BackendMaker = std::function<std::expected<std::unique_ptr<backend::Backend>, std::string>()>;

using LiveMaker = std::function<std::expected<std::unique_ptr<backend::live::LiveBackend>, std::string>()>;

// The yt-dlp backend found on the search path.
[[nodiscard]] BackendMaker ytdlp_backend_maker();
// The live backend with the program's client settings (ORVO_LUME_LIVE_ORIGIN may point it
// at a stand-in).
[[nodiscard]] LiveMaker live_maker();
[[nodiscard]] BackendMaker live_backend_maker();

// "--probe-ytdlp": search, the first video's details and its channel through yt-dlp.
[[nodiscard]] ModeResult probe_ytdlp(std::string_view query, ModeOutput& output);
[[nodiscard]] ModeResult probe_ytdlp_with(
    const backend::Backend& ytdlp, std::string_view query, ModeOutput& output);

// "--probe": search, details, related videos, channel and trending of the live backend.
[[nodiscard]] ModeResult probe_backend(const BackendMaker& live, std::string_view query, ModeOutput& output);
[[nodiscard]] ModeResult probe_backend_with(
    const backend::Backend& live, std::string_view query, ModeOutput& output);

// "--probe-trending": the trending feed and a popular feed composed from topic searches.
[[nodiscard]] ModeResult probe_trending(const BackendMaker& live, ModeOutput& output);
[[nodiscard]] ModeResult probe_trending_with(const backend::Backend& live, ModeOutput& output);

struct EngineProbeLimits {
    // How long the engine plays before the frames are counted.
    std::chrono::milliseconds watch {std::chrono::seconds(20)};
    backend::proxy::ProbeLimits proxy;
    // The proxy instances asked; none for `backend::proxy::instances()`.
    std::optional<std::vector<std::string>> instances;
};

// "--probe-engine": resolves a stream for the video (yt-dlp, else the proxy instances),
// plays it in the real media engine and counts the distinct pictures it decodes.
[[nodiscard]] ModeResult probe_engine(
    std::string_view video_id, ModeOutput& output, const EngineProbeLimits& limits = {});

// The checksum of a decoded picture: FNV-style over every 97th byte, from the first.
[[nodiscard]] std::uint64_t frame_checksum(std::span<const std::uint8_t> pixels);

// What "--probe-avatars" works with; the defaults are the program's.
struct AvatarProbeSetup {
    BackendMaker ytdlp = ytdlp_backend_maker();
    LiveMaker live = live_maker();
    std::function<std::shared_ptr<orvo::media::ImageStore>()> new_image_store;
    orvo::media::ImageFetcher fetcher;
};

[[nodiscard]] AvatarProbeSetup avatar_probe_setup();

// "--probe-avatars": which channel avatars yt-dlp and the live service give for one search,
// how they would match up, and whether they really fetch and decode.
[[nodiscard]] ModeResult probe_avatars(
    std::string_view query, ModeOutput& output, const AvatarProbeSetup& setup);

// What the avatar probe's fetch test has seen so far.
struct FetchTest {
    std::set<std::string> tested;
    std::shared_ptr<orvo::media::ImageStore> store;
    orvo::media::ImageFetcher fetcher;
};

// One line about one picture URL: its size and format as fetched, and whether the store
// decoded it. An empty URL or one already tested prints nothing.
void probe_avatar_fetch(FetchTest& test, std::string_view label, const std::string& url, ModeOutput& output);

// "JPEG", "PNG", "WEBP", "GIF" or "OTHER", by the first bytes.
[[nodiscard]] std::string_view image_format_name(std::span<const std::uint8_t> bytes);

// Without leading and trailing white space, lower-cased.
[[nodiscard]] std::string fold_name(std::string_view name);

} // namespace entry
