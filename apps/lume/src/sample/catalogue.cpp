/*
 * Builds the offline sample library from channel, video and comment builders used by the
 * catalogue's data files. `catalogue` starts from `empty_library` and replaces its channels,
 * videos, subscriptions, history, connection text and dislike counts. Videos are built after
 * channels because each video copies its channel's id, name and seed.
 */
#include "sample/catalogue.hpp"

#include "sample/catalogue_records.hpp"

namespace sample {

namespace detail {

model::Channel make_channel(std::string id, std::string name, std::string handle, std::uint64_t subscribers,
    bool verified, std::string description)
{
    model::Channel channel;
    // Copied before `id` is moved from, so the seed equals the id. Swapping these two lines would
    // read a moved-from string.
    channel.seed = id;
    channel.id = std::move(id);
    channel.name = std::move(name);
    channel.handle = std::move(handle);
    channel.subscribers = subscribers;
    channel.verified = verified;
    channel.description = std::move(description);
    return channel;
}

model::Video make_video(VideoFacts facts, const model::Channel& channel, std::vector<model::Segment> segments,
    std::vector<model::Comment> comments)
{
    model::Video video;
    // Same order as in `make_channel`: the seed is read from `facts.id` before the id is moved.
    video.seed = facts.id;
    video.id = std::move(facts.id);
    video.title = std::move(facts.title);
    // Read before the move below. Every video with a community title gets `dearrow_thumb` set, and
    // the others keep it false.
    video.dearrow_thumb = facts.community_title.has_value();
    video.dearrow_title = std::move(facts.community_title);
    video.channel_id = channel.id;
    video.channel_name = channel.name;
    video.channel_seed = channel.seed;
    video.views = facts.views;
    video.published = std::move(facts.published);
    video.duration = facts.duration;
    video.description = std::move(facts.description);
    video.likes = facts.likes;
    video.category = std::move(facts.category);
    video.sponsor = std::move(segments);
    video.comments = std::move(comments);
    return video;
}

model::Comment make_comment(std::string author, std::string initials, std::string text, std::uint64_t likes,
    std::string time_ago, CommentFlags flags)
{
    // With the default `flags`, a comment is neither pinned nor hearted and has zero replies.
    return model::Comment {
        .author = std::move(author),
        .initials = std::move(initials),
        .text = std::move(text),
        .likes = likes,
        .time_ago = std::move(time_ago),
        .pinned = flags.pinned,
        .hearted = flags.hearted,
        .replies = flags.replies,
    };
}

std::vector<model::Channel> catalogue_channels()
{
    std::vector<model::Channel> channels;
    // The push order defines the indices that `catalogue_videos` reads through `ChannelIndex`.
    // Reordering these calls would attach videos to the wrong channels.
    channels.push_back(make_channel("ch_meshmoth", "Meshmoth Studio", "@meshmoth", 1'780'000, true,
        "Free 3D creation software, with tutorials and the open films made with it."));
    channels.push_back(make_channel("ch_gritbyte", "Gritbyte", "@gritbyte", 742'000, true,
        "Systems programming and security, explained from the metal up."));
    channels.push_back(make_channel("ch_orbitfable", "Orbitfable", "@orbitfable", 22'300'000, true,
        "Animated science videos about the big questions of the universe and life."));
    channels.push_back(make_channel("ch_hushlane", "Hushlane", "@hushlane", 318'000, true,
        "A non-profit that informs people about data security and privacy."));
    channels.push_back(make_channel("ch_chordlore", "Chordlore", "@chordlore", 980'000, false,
        "Long-form essays about music, its makers and the machines behind it."));
    channels.push_back(make_channel("ch_dozebeats", "Doze Beats", "@dozebeats", 2'100'000, false,
        "A continuous stream of calm beats to work, study and rest to."));
    return channels;
}

} // namespace detail

model::Library catalogue()
{
    model::Library library = empty_library();
    library.channels = detail::catalogue_channels();
    // Runs after the channels are stored, because each video copies fields from its channel.
    library.videos = detail::catalogue_videos(library.channels.items());
    // These ids come from `catalogue_channels`. The history and dislike entries below name video
    // ids from `catalogue_videos`.
    library.subscriptions = {"ch_gritbyte", "ch_orbitfable", "ch_meshmoth"};
    library.history = {"vid_dark_matter", "vid_teapot"};
    // Replaces the "sample data" text that `empty_library` set.
    library.connection = "offline — sample data";
    library.dislikes = {
        {"vid_render_loop", 1'240},
        {"vid_dark_matter", 8'400},
        {"vid_teapot", 2'300},
        {"vid_messengers", 3'050},
        {"vid_shader_cores", 410},
    };
    return library;
}

model::Library empty_library()
{
    model::Library library;
    library.profile = "profile:local";
    library.settings = model::Settings::default_settings();
    library.connection = "sample data";
    library.live = false;
    library.screen = model::Screen::home();
    library.result_types = model::ResultTypeFilter {};
    return library;
}

} // namespace sample
