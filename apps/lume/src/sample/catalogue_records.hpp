#pragma once

#include "model/channel.hpp"
#include "model/comment.hpp"
#include "model/segment.hpp"
#include "model/video.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Builders shared by the catalogue's data files.
namespace sample::detail {

[[nodiscard]] model::Channel make_channel(std::string id, std::string name, std::string handle,
    std::uint64_t subscribers, bool verified, std::string description);

struct VideoFacts {
    std::string id;
    std::string title;
    std::optional<std::string> community_title;
    std::uint64_t views = 0;
    std::string published;
    std::uint32_t duration = 0;
    std::string category;
    std::string description;
    std::uint64_t likes = 0;
};

// Takes the channel fields from `channel`; the thumbnail and avatar stay empty so that the
// screens draw placeholders from the seeds.
[[nodiscard]] model::Video make_video(VideoFacts facts, const model::Channel& channel,
    std::vector<model::Segment> segments, std::vector<model::Comment> comments);

struct CommentFlags {
    bool pinned = false;
    bool hearted = false;
    std::uint32_t replies = 0;
};

[[nodiscard]] model::Comment make_comment(std::string author, std::string initials, std::string text,
    std::uint64_t likes, std::string time_ago, CommentFlags flags = {});

[[nodiscard]] std::vector<model::Channel> catalogue_channels();

// The twelve videos in catalogue order; `channels` is the list of `catalogue_channels`.
[[nodiscard]] std::vector<model::Video> catalogue_videos(const std::vector<model::Channel>& channels);

} // namespace sample::detail
