#pragma once

#include "app/lume_app.hpp"
#include "backend/live/live_backend.hpp"
#include "backend/proxy.hpp"
#include "entry/probes.hpp"
#include "orvo/media/image_store.hpp"
#include "orvo/ui/theme/theme.hpp"

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The screenshot mode ("--live-shots DIR [QUERY]"): stills of the real interface filled
// with live content, drawn off screen into PNG files. A still whose content cannot be had
// is skipped with a message; nothing is drawn from invented content, except that the
// watch page falls back to a minimal record when only the video's metadata is missing.
namespace entry {

inline constexpr int kShotWidth = 1280;
inline constexpr int kShotHeight = 860;
inline constexpr std::string_view kFallbackTitle = "Me at the zoo";
inline constexpr std::string_view kFallbackChannel = "jawed";

// What the mode is built from; the defaults are the program's.
struct LiveShotsSetup {
    BackendMaker ytdlp = ytdlp_backend_maker();
    LiveMaker live;
    std::function<std::shared_ptr<orvo::media::ImageStore>()> new_image_store;
    // The applications drawn: a history in memory, so that no file of the user is read.
    app::LumeAppOptions app_options;
    // The proxy instances asked for the watch stream; none for `backend::proxy::instances()`.
    std::optional<std::vector<std::string>> instances;
    backend::proxy::ProbeLimits proxy;
};

[[nodiscard]] LiveShotsSetup live_shots_setup();

// ORVO_SHOTS_THEME: "light", "high-contrast", else dark.
[[nodiscard]] orvo_ui::theme::Theme shots_theme();

// Draws the root in a still frame of 1280 x 860 and writes it as a PNG; the error is the
// debug form of what failed.
[[nodiscard]] std::expected<void, std::string> write_shot(
    orvo_ui::widget::Widget& root, const std::filesystem::path& path, ModeOutput& output);

// The watch page when yt-dlp cannot give the video's record.
[[nodiscard]] model::Video fallback_video(std::string_view video_id);

// Writes "watch.png", "search.png", "home.png" and "playlist.png" in `directory`.
[[nodiscard]] ModeResult run_live_shots(const std::filesystem::path& directory, std::string_view query,
    ModeOutput& output, const LiveShotsSetup& setup);

} // namespace entry
