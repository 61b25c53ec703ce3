/*
 * Implements title selection and diagnostic output for `Video`, and builds the default thumbnail
 * address from a video id and the endpoint hosts.
 */
#include "model/video.hpp"

#include "orvo/base/debug.hpp"

namespace model {

const std::string& Video::display_title(bool use_community_title) const
{
    // Falls back to `title` when no community title exists, even if one is requested. The returned
    // reference stays valid only as long as the video does.
    if (use_community_title && dearrow_title)
        return *dearrow_title;
    return title;
}

void debug_fmt(std::string& out, const Video& video)
{
    orvo::debug::Struct(out, "Video")
        .field("id", video.id)
        .field("title", video.title)
        .field("dearrow_title", video.dearrow_title)
        .field("channel_id", video.channel_id)
        .field("channel_name", video.channel_name)
        .field("channel_seed", video.channel_seed)
        .field("channel_avatar_url", video.channel_avatar_url)
        .field("views", video.views)
        .field("published", video.published)
        .field("duration", video.duration)
        .field("description", video.description)
        .field("likes", video.likes)
        .field("seed", video.seed)
        .field("thumbnail_url", video.thumbnail_url)
        .field("category", video.category)
        .field("dearrow_thumb", video.dearrow_thumb)
        .field("sponsor", video.sponsor)
        .field("comments", video.comments)
        .field("live", video.live)
        .finish();
}

std::string thumbnail_url(std::string_view video_id, const ServiceEndpoints& endpoints)
{
    // An empty id gives an empty string rather than an address with no id in it.
    if (video_id.empty())
        return {};
    std::string url = "https://" + endpoints.thumbnail_host + "/vi/";
    url.append(video_id);
    url.append("/hqdefault.jpg");
    return url;
}

} // namespace model
