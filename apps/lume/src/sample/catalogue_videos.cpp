// The twelve videos of the sample catalogue, with their segments and comments.
#include "sample/catalogue_records.hpp"

namespace sample::detail {

namespace {

using model::SponsorCategory;

// Shorthand for a `model::Segment` with all four fields set. `votes` is a signed count.
model::Segment segment(SponsorCategory category, double start, double end, std::int64_t votes)
{
    return model::Segment {.category = category, .start = start, .end = end, .votes = votes};
}

// Positions in the list returned by `catalogue_channels`, in its push order. It is an unscoped
// enum so the values convert directly to `std::size_t` for `at`.
enum ChannelIndex : std::size_t { Meshmoth, Gritbyte, Orbitfable, Hushlane, Chordlore, DozeBeats };

} // namespace

// Binds each channel by index once, then builds the twelve videos in catalogue order. Through
// `make_video`, each video copies its channel's id, name and seed and gets `dearrow_thumb` only
// when it has a community title.
std::vector<model::Video> catalogue_videos(const std::vector<model::Channel>& channels)
{
    // `at` throws `std::out_of_range` when fewer than six channels are passed, instead of reading
    // past the end of the vector.
    auto const& meshmoth = channels.at(Meshmoth);
    auto const& gritbyte = channels.at(Gritbyte);
    auto const& orbitfable = channels.at(Orbitfable);
    auto const& hushlane = channels.at(Hushlane);
    auto const& chordlore = channels.at(Chordlore);
    auto const& dozebeats = channels.at(DozeBeats);

    std::vector<model::Video> videos;
    // Exactly twelve `push_back` calls follow, so the vector never reallocates while it is filled.
    videos.reserve(12);

    // Segments are stored in the order listed, not sorted by start: the interaction at 540 follows
    // the sponsor at 1440. The outro starts at 1565, five seconds before the sponsor ends at 1570,
    // so segments of one video can overlap. The outro ends at 1620, the video's duration. A
    // community title is present, so `display_title(true)` returns it.
    videos.push_back(make_video(
        {
            .id = "vid_render_loop",
            .title = "I Rebuilt My Window Compositor From Scratch And It Changed EVERYTHING!!!",
            .community_title = "Rebuilding a window compositor: results and benchmarks",
            .views = 842'000,
            .published = "3 days ago",
            .duration = 1620,
            .category = "Programming",
            .description = "A compositor rewritten around a single render loop. We measure frame pacing, "
                           "input latency and power draw before and after.",
            .likes = 48'000,
        },
        gritbyte,
        {
            segment(SponsorCategory::Intro, 0, 18, 412),
            segment(SponsorCategory::Sponsor, 1440, 1570, 1893),
            segment(SponsorCategory::Interaction, 540, 552, 233),
            segment(SponsorCategory::Outro, 1565, 1620, 188),
        },
        {
            make_comment("Gritbyte", "GB", "Source and benchmark scripts are linked in the description.",
                2'300, "3 days ago", {.pinned = true, .hearted = true, .replies = 41}),
            make_comment("loop_unroller", "LU", "The frame-pacing graph at the end is worth the whole video.",
                5'400, "3 days ago"),
            make_comment("quiet_kernel", "QK", "Did you try it on a variable refresh rate display?", 1'120,
                "2 days ago", {.replies = 7}),
            make_comment("frame_pacer", "FP", "Finally someone measures latency instead of guessing.", 880,
                "1 day ago"),
        }));

    // The self-promo runs from 560 to 600 and the outro starts at 585, so the two overlap by
    // fifteen seconds. The author's comment is both pinned and hearted, with 120 replies. This id
    // appears in the library's history and dislike table.
    videos.push_back(make_video(
        {
            .id = "vid_dark_matter",
            .title = "What If Dark Matter Was Hiding In Tiny Black Holes? (You Won't BELIEVE #3)",
            .community_title = "Could early-universe black holes explain dark matter?",
            .views = 6'400'000,
            .published = "1 week ago",
            .duration = 700,
            .category = "Science",
            .description = "Black holes formed in the first second of the universe might make up some of "
                           "its missing mass. Here is what the observations allow.",
            .likes = 312'000,
        },
        orbitfable,
        {
            segment(SponsorCategory::Sponsor, 410, 498, 4021),
            segment(SponsorCategory::SelfPromo, 560, 600, 1204),
            segment(SponsorCategory::Outro, 585, 612, 902),
        },
        {
            make_comment("Orbitfable", "OF", "Sources and further reading are in the pinned doc.", 41'000,
                "1 week ago", {.pinned = true, .hearted = true, .replies = 120}),
            make_comment("stargazer_k", "SK", "The animation of the early universe is beautiful.", 12'300,
                "6 days ago"),
            make_comment("nebula_note", "NN", "I did not expect microlensing to rule out so much.", 8'900,
                "5 days ago"),
        }));

    // No community title, so `dearrow_thumb` stays false and `display_title` returns the plain
    // title whatever its argument. This is the second history entry and has a dislike count.
    videos.push_back(make_video(
        {
            .id = "vid_teapot",
            .title = "The Teapot Tutorial Every 3D Artist Starts With",
            .views = 3'100'000,
            .published = "2 months ago",
            .duration = 1500,
            .category = "Tutorial",
            .description = "Model, shade and light the classic teapot step by step, from the first "
                           "curve to the final render.",
            .likes = 96'000,
        },
        meshmoth,
        {
            segment(SponsorCategory::Intro, 0, 25, 600),
            segment(SponsorCategory::Interaction, 120, 134, 350),
        },
        {
            make_comment("first_render", "FR", "My first render ever, thank you for the clear steps.", 4'100,
                "1 month ago"),
            make_comment("uv_wrangler", "UW", "The part about the spout topology saved me hours.", 2'050,
                "3 weeks ago"),
        }));

    // The only video with a `Filler` segment. Default settings give Filler `Disabled`, so
    // `segment_enabled` is false for it, while the sponsor and self-promo segments are skipped.
    // The pinned comment has replies but is not hearted.
    videos.push_back(make_video(
        {
            .id = "vid_messengers",
            .title = "STOP Using These Chat Apps RIGHT NOW (they're WATCHING you!!)",
            .community_title = "Which messaging apps protect your metadata: a comparison",
            .views = 1'240'000,
            .published = "5 days ago",
            .duration = 900,
            .category = "Privacy",
            .description = "Encryption of message content is only half the story. We compare what popular "
                           "messengers learn about who talks to whom.",
            .likes = 72'000,
        },
        hushlane,
        {
            segment(SponsorCategory::Sponsor, 95, 180, 2210),
            segment(SponsorCategory::SelfPromo, 760, 810, 640),
            segment(SponsorCategory::Filler, 300, 360, 120),
        },
        {
            make_comment("Hushlane", "HL", "Our full comparison table is linked below.", 9'800, "5 days ago",
                {.pinned = true, .replies = 33}),
            make_comment("cipher_owl", "CO", "Good to see metadata finally getting the attention it needs.",
                3'300, "4 days ago"),
        }));

    // The `MusicOfftopic` segment starts at 0 but is listed after the sponsor at 720. Default
    // settings put this category on `Skip`.
    videos.push_back(make_video(
        {
            .id = "vid_robot_voice",
            .title = "How One Machine Made The Perfect Robot Voice",
            .views = 2'800'000,
            .published = "3 weeks ago",
            .duration = 1100,
            .category = "Music",
            .description = "The story of the vocoder, from wartime telephone lines to the sound of a "
                           "whole generation of pop records.",
            .likes = 145'000,
        },
        chordlore,
        {
            segment(SponsorCategory::Sponsor, 720, 815, 1502),
            segment(SponsorCategory::MusicOfftopic, 0, 42, 880),
            segment(SponsorCategory::Outro, 980, 1024, 410),
        },
        {
            make_comment(
                "bassline_b", "BB", "I never knew where that sound came from.", 6'700, "2 weeks ago"),
            make_comment(
                "chord_chaser", "CC", "The carrier and modulator demo made it click.", 3'100, "1 week ago"),
        }));

    // Empty segment list and no community title. `make_video` never sets `live`, so it stays false
    // and "Streaming" is only display text in `published`. The duration of 7200 seconds is two
    // hours.
    videos.push_back(make_video(
        {
            .id = "vid_rain_radio",
            .title = "rainy night radio - calm beats to work to",
            .views = 41'000'000,
            .published = "Streaming",
            .duration = 7200,
            .category = "Music",
            .description = "Soft rain and slow beats, around the clock.",
            .likes = 980'000,
        },
        dozebeats, {},
        {
            make_comment("night_shift", "NS", "Here again for the late shift.", 22'000, "now"),
            make_comment("desk_plant", "DP", "The rain sounds make this perfect.", 14'500, "2 hours ago"),
        }));

    // The second video on `gritbyte`, after the first. Its intro and sponsor segments are in time
    // order and disjoint, and its id has the smallest dislike count in the library.
    videos.push_back(make_video(
        {
            .id = "vid_shader_cores",
            .title = "Why Your Graphics Card Is Secretly A Supercomputer",
            .community_title = "An introduction to GPU architecture and parallel execution",
            .views = 534'000,
            .published = "4 days ago",
            .duration = 480,
            .category = "Programming",
            .description = "Warps, lanes and memory hierarchies: how thousands of small cores run one "
                           "program at the same time.",
            .likes = 29'000,
        },
        gritbyte,
        {
            segment(SponsorCategory::Intro, 0, 14, 210),
            segment(SponsorCategory::Sponsor, 300, 372, 940),
        },
        {
            make_comment("warp_lane", "WL", "The divergence example explained years of confusion.", 1'900,
                "3 days ago"),
        }));

    // The `Preview` segment from 0 to 30 is listed after the sponsor at 480. Under default
    // settings it is skipped, like every category except filler.
    videos.push_back(make_video(
        {
            .id = "vid_ninth_planet",
            .title = "We Got The Outer Solar System All Wrong",
            .views = 9'100'000,
            .published = "1 month ago",
            .duration = 700,
            .category = "Science",
            .description = "Strange orbits at the edge of the solar system hint at something we have not "
                           "seen yet.",
            .likes = 420'000,
        },
        orbitfable,
        {
            segment(SponsorCategory::Sponsor, 480, 560, 3300),
            segment(SponsorCategory::Preview, 0, 30, 700),
        },
        {
            make_comment("orbit_watch", "OW", "I love how carefully the uncertainty is explained.", 18'000,
                "3 weeks ago"),
        }));

    // The third `gritbyte` video. Its community title sets `dearrow_thumb`, and the interaction
    // from 200 to 210 is listed after the sponsor from 600 to 690.
    videos.push_back(make_video(
        {
            .id = "vid_p2p_fs",
            .title = "A Peer-to-Peer Filesystem In 100 Lines (kind of)",
            .community_title = "Writing a user-space filesystem driver with content-addressed storage",
            .views = 188'000,
            .published = "6 days ago",
            .duration = 720,
            .category = "Programming",
            .description = "A small user-space filesystem that stores blocks by their hash and fetches "
                           "missing ones from peers.",
            .likes = 14'000,
        },
        gritbyte,
        {
            segment(SponsorCategory::Sponsor, 600, 690, 510),
            segment(SponsorCategory::Interaction, 200, 210, 88),
        },
        {
            make_comment(
                "inode_ink", "II", "Content addressing makes the sync part look easy.", 920, "5 days ago"),
        }));

    // A single sponsor segment from 240 to 300, inside the 360-second duration. No community
    // title, so `dearrow_thumb` stays false.
    videos.push_back(make_video(
        {
            .id = "vid_magenta",
            .title = "The Colour Your Eyes Made Up",
            .views = 5'200'000,
            .published = "2 weeks ago",
            .duration = 360,
            .category = "Science",
            .description = "There is no single wavelength of magenta. Your brain invents it.",
            .likes = 260'000,
        },
        orbitfable,
        {
            segment(SponsorCategory::Sponsor, 240, 300, 1600),
        },
        {
            make_comment("hue_shift", "HS", "This changed how I look at colour wheels.", 7'700, "1 week ago"),
        }));

    // The sponsor from 540 to 620 and the outro from 700 to 740 are ordered and disjoint, and both
    // end before the 800-second duration.
    videos.push_back(make_video(
        {
            .id = "vid_stadium_sound",
            .title = "The Secret Science Of Stadium Sound",
            .views = 1'100'000,
            .published = "1 week ago",
            .duration = 800,
            .category = "Music",
            .description = "Delay towers, line arrays and the physics of making sixty thousand people "
                           "hear the same song at once.",
            .likes = 58'000,
        },
        chordlore,
        {
            segment(SponsorCategory::Sponsor, 540, 620, 720),
            segment(SponsorCategory::Outro, 700, 740, 230),
        },
        {
            make_comment("mix_engineer", "ME", "As a live engineer, this is spot on.", 2'400, "5 days ago"),
        }));

    // The last of the twelve and the second `hushlane` video. Intro, sponsor and self-promo are in
    // time order, and its community title sets `dearrow_thumb`.
    videos.push_back(make_video(
        {
            .id = "vid_tiling_wm",
            .title = "I Lived In A Tiling Window Manager For A Month",
            .community_title = "A practical comparison of tiling window managers",
            .views = 670'000,
            .published = "2 days ago",
            .duration = 960,
            .category = "Tech",
            .description = "A month of keyboard-driven windows: what stuck, what did not, and which "
                           "setup fits whom.",
            .likes = 33'000,
        },
        hushlane,
        {
            segment(SponsorCategory::Intro, 0, 20, 300),
            segment(SponsorCategory::Sponsor, 410, 500, 1100),
            segment(SponsorCategory::SelfPromo, 880, 920, 260),
        },
        {
            make_comment("keybind_kid", "KK", "Week two is where it really clicks.", 4'900, "1 day ago"),
        }));

    // Returned in push order, which is the catalogue order that `catalogue` stores in the library.
    return videos;
}

} // namespace sample::detail
