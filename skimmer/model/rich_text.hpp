#pragma once

#include "skimmer/client/response/text/text_component.hpp"

#include <string>
#include <string_view>

namespace skimmer::model::richtext {

// Formatted text as the service sent it: its pieces in reading order, each with
// the link it carries.
struct RichText {
    client::response::text::TextComponents components;

    // The text as one plain string that keeps where its links lead. A link to an
    // outside address or to another video shows its full address (the service
    // shows such addresses shortened); a time stamp, a channel mention or a
    // hashtag keeps its own text. Addresses relative to the service are made
    // absolute against `origin` ("https://" and the host), and the service's
    // redirect page gives way to the address it redirects to.
    [[nodiscard]] std::string to_plaintext_yt_host(std::string_view origin) const;

    bool operator==(const RichText&) const = default;
};

// Where one link leads, as an absolute address; empty when it leads nowhere a
// browser could open (a hashtag page, creating a playlist).
[[nodiscard]] std::string link_target(
    const client::response::url_endpoint::NavigationEndpoint& link, std::string_view origin);

} // namespace skimmer::model::richtext
