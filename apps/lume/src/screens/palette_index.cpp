/*
 * Indexes the library for the palette and answers its queries. refresh normalises each video's
 * shown title, channel name and category, and each channel's name and handle. It maps every
 * three-byte gram of the video fields to an ascending list of the video indices holding it. It
 * skips the rebuild while the library's vectors keep their storage and size, the title mode holds
 * and no stale mark is set. find normalises the query the same way. With three or more bytes it
 * narrows the videos to the rarest gram's list; otherwise it scans them all. It then appends
 * matching channels from the front of the channel list, which are always scanned directly.
 */
#include "screens/palette_index.hpp"

#include "orvo/ui/search/search_catalog.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace screens {
namespace {

// Gram length in bytes. Shorter needles cannot use the posting lists.
constexpr std::size_t kGram = 3;

// The palette and the desktop's search read one text alike, so that a query finds the same
// titles in both: the search catalogue's normalisation (lower case, punctuation as spaces).
std::string search_text(std::string_view text)
{
    return orvo_ui::search::normalize_search_text(text);
}

// Packs the three bytes starting at pos into the low 24 bits, first byte highest. The caller must
// leave pos + 2 inside text. Casting through unsigned char keeps bytes above 127 from
// sign-extending into the other bytes.
std::uint32_t gram_key(std::string_view text, std::size_t pos)
{
    return static_cast<std::uint32_t>(static_cast<unsigned char>(text[pos])) << 16
        | static_cast<std::uint32_t>(static_cast<unsigned char>(text[pos + 1])) << 8
        | static_cast<std::uint32_t>(static_cast<unsigned char>(text[pos + 2]));
}

// Text shorter than three bytes adds nothing. Videos are indexed in ascending order, so comparing
// with the list's last entry is enough to keep each list ascending and free of duplicates, even
// when a gram repeats within one video's fields.
void add_grams(std::unordered_map<std::uint32_t, std::vector<std::uint32_t>>& grams, std::string_view text,
    std::uint32_t index)
{
    for (std::size_t i = 0; i + kGram <= text.size(); ++i) {
        auto& list = grams[gram_key(text, i)];
        if (list.empty() || list.back() != index) {
            list.push_back(index);
        }
    }
}

} // namespace

void PaletteIndex::refresh(const model::Library& library)
{
    const bool community_titles = library.settings.dearrow && library.settings.dearrow_titles;
    // Only pointer and size identity are checked, so edits in place go unseen without mark_stale.
    if (!stale_ && videos_data_ == library.videos.data() && videos_size_ == library.videos.size()
        && channels_data_ == library.channels.data() && channels_size_ == library.channels.size()
        && community_titles_ == community_titles) {
        return;
    }
    community_titles_ = community_titles;
    videos_.clear();
    channels_.clear();
    grams_.clear();
    videos_.reserve(library.videos.size());
    for (std::size_t i = 0; i < library.videos.size(); ++i) {
        const model::Video& video = library.videos[i];
        // The title a row shows is the one searched: the community title while those are on.
        VideoText text {search_text(video.display_title(community_titles)), search_text(video.channel_name),
            search_text(video.category)};
        // Posting lists hold 32-bit video indices.
        const auto index = static_cast<std::uint32_t>(i);
        add_grams(grams_, text.title, index);
        add_grams(grams_, text.channel, index);
        add_grams(grams_, text.category, index);
        videos_.push_back(std::move(text));
    }
    channels_.reserve(library.channels.size());
    for (const model::Channel& channel : library.channels) {
        // A channel known only from its videos has its id as its handle: that is no handle.
        channels_.push_back(ChannelText {search_text(channel.name),
            channel.handle == channel.id ? std::string() : search_text(channel.handle)});
    }
    // These are recorded only after the rebuild, and they are what the next refresh compares
    // against.
    videos_data_ = library.videos.data();
    videos_size_ = library.videos.size();
    channels_data_ = library.channels.data();
    channels_size_ = library.channels.size();
    stale_ = false;
}

// Matches within a single field only, so a needle never spans title and channel.
bool PaletteIndex::video_matches(std::size_t index, std::string_view needle) const
{
    const VideoText& text = videos_[index];
    return text.title.find(needle) != std::string::npos || text.channel.find(needle) != std::string::npos
        || text.category.find(needle) != std::string::npos;
}

std::vector<PaletteEntry> PaletteIndex::find(
    const model::Library& library, std::string_view query, bool community_titles) const
{
    std::vector<PaletteEntry> entries;
    const std::string needle = search_text(query);
    // Sizes that differ from the library mean the index was built from another state. An empty
    // result keeps the indexing below within bounds.
    if (needle.empty() || videos_.size() != library.videos.size()
        || channels_.size() != library.channels.size()) {
        return entries;
    }
    const auto add_video = [&](std::size_t index) {
        const model::Video& video = library.videos[index];
        entries.push_back(PaletteEntry {video.display_title(community_titles), video.channel_name,
            fmt::format("lume://watch/{}", video.id), "lume.video", video.duration});
    };
    // Example: with the needle "cat video", if any of its grams ("cat", "at ", and so on) is
    // missing from the map, no video can match, so rarest is reset and no video is listed.
    if (needle.size() >= kGram) {
        // Every match holds every gram of the needle within one field, so the rarest gram's
        // list holds every match; each candidate is then checked field by field.
        const std::vector<std::uint32_t>* rarest = nullptr;
        for (std::size_t i = 0; i + kGram <= needle.size(); ++i) {
            const auto found = grams_.find(gram_key(needle, i));
            if (found == grams_.end()) {
                rarest = nullptr;
                break;
            }
            if (rarest == nullptr || found->second.size() < rarest->size()) {
                rarest = &found->second;
            }
        }
        if (rarest != nullptr) {
            for (const std::uint32_t index : *rarest) {
                // Stops at kPaletteEntries matches. Candidates stay in ascending library order.
                if (entries.size() == kPaletteEntries) {
                    break;
                }
                if (video_matches(index, needle)) {
                    add_video(index);
                }
            }
        }
    } else {
        // One- and two-byte needles scan every video in order until 50 match.
        for (std::size_t index = 0; index < videos_.size() && entries.size() < kPaletteEntries; ++index) {
            if (video_matches(index, needle)) {
                add_video(index);
            }
        }
    }
    // Only the first (50 minus the video matches) channels are examined, not all of them. For
    // example, 47 video matches leave only channels 0 to 2 to be checked.
    const std::size_t examined = std::min(kPaletteEntries - entries.size(), channels_.size());
    for (std::size_t i = 0; i < examined; ++i) {
        const ChannelText& text = channels_[i];
        if (text.name.find(needle) != std::string::npos || text.handle.find(needle) != std::string::npos) {
            const model::Channel& channel = library.channels[i];
            // A handle equal to the id is shown as none, and an empty name falls back to the id.
            const std::string& handle = channel.handle == channel.id ? std::string() : channel.handle;
            entries.push_back(PaletteEntry {channel.name.empty() ? channel.id : channel.name, handle,
                fmt::format("lume://channel/{}", channel.id), "lume.channel", std::nullopt});
        }
    }
    return entries;
}

} // namespace screens
