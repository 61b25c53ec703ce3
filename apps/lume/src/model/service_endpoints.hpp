#pragma once

#include <string>
#include <vector>

namespace model {

// Host names of the video service that links and thumbnail addresses are built on. The
// defaults are the public service; tests and alternative deployments pass their own.
struct ServiceEndpoints {
    // Bare main host of the web site; the channel address prefix is "https://" + host + "/".
    std::string main_host = "youtube.com";
    std::string thumbnail_host = "i.ytimg.com";
    // Secure origin of the web site, without a trailing slash; yt-dlp is given addresses on it.
    std::string site = "https://www.youtube.com";

    [[nodiscard]] static const ServiceEndpoints& public_default();

    // "https://youtube.com/" for the defaults.
    [[nodiscard]] std::string channel_prefix() const { return "https://" + main_host + "/"; }

    // Community services and stream proxies: secure origins without a trailing slash.
    std::string sponsorblock = "https://sponsor.ajay.app"; // segments and branding
    std::string dearrow_thumbnails = "https://dearrow-thumb.ajay.app";
    std::string return_youtube_dislike = "https://returnyoutubedislikeapi.com";
    // Public Invidious instances asked for streams, in order, after the ones that
    // ORVO_LUME_INVIDIOUS names.
    std::vector<std::string> invidious_instances {
        "https://inv.nadeko.net",
        "https://yewtu.be",
        "https://invidious.nerdvpn.de",
        "https://invidious.privacyredirect.com",
        "https://iv.ggtyler.dev",
        "https://invidious.jing.rocks",
    };
};

} // namespace model
