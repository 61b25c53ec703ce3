#pragma once

#include "model/library.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace screens {

inline constexpr std::size_t kPaletteEntries = 50;

// One row the command palette can show.
struct PaletteEntry {
    std::string title;
    std::string subtitle;
    std::string link; // "lume://watch/{}" or "lume://channel/{}"
    std::string kind; // "lume.video" or "lume.channel"
    std::optional<std::uint32_t> duration; // seconds, for videos

    friend bool operator==(const PaletteEntry&, const PaletteEntry&) = default;
};

// The palette's index over the library, kept beside it so that a keystroke searches in
// place instead of copying the library: the title shown (the community title while the
// library's settings show those), channel name and category of every video
// and the name and handle of every creator, normalised as the desktop's search catalogue
// normalises them (`orvo_ui::search::normalize_search_text`: lower case, every character
// that is neither letter nor digit a space), with posting lists from three-byte grams to
// the videos that hold them. UI thread only.
class PaletteIndex {
public:
    // Rebuilds the index when it was marked stale, the library's lists changed size or
    // storage, or community titles were turned on or off; otherwise does nothing.
    void refresh(const model::Library& library);
    // The next refresh rebuilds; the owner calls it whenever the library's videos or
    // creators may have changed in place.
    void mark_stale() { stale_ = true; }

    // What the palette lists for the query: the library's videos whose normalised title (as
    // indexed; `community_titles` picks the title each row shows and must match the library's
    // settings at the last refresh),
    // channel name or category holds the normalised query, in library order, at most 50;
    // then, of the first 50 minus that many creators, those whose normalised name or
    // handle holds it; at most 50 in all. A query with no letter or digit finds nothing.
    // `library` must be the one last refreshed from.
    [[nodiscard]] std::vector<PaletteEntry> find(
        const model::Library& library, std::string_view query, bool community_titles) const;

private:
    struct VideoText {
        std::string title;
        std::string channel;
        std::string category;
    };
    struct ChannelText {
        std::string name;
        std::string handle;
    };

    bool video_matches(std::size_t index, std::string_view needle) const;

    std::vector<VideoText> videos_;
    std::vector<ChannelText> channels_;
    std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> grams_; // ascending video indices
    const model::Video* videos_data_ = nullptr;
    std::size_t videos_size_ = 0;
    const model::Channel* channels_data_ = nullptr;
    std::size_t channels_size_ = 0;
    bool community_titles_ = false;
    bool stale_ = true;
};

} // namespace screens
