// The fixture helpers live here rather than in fixture.hpp, so that nlohmann::json is
// parsed and instantiated once for the suite instead of in every reader test.
#include "skimmer/tests/fixture.hpp"

#include <nlohmann/json.hpp>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>

namespace skimmer::tests {

namespace {

// Objects whose one key names a variant: a second key would change what they mean.
const std::set<std::string>& keyed_variant_names()
{
    static const std::set<std::string> names = {"thumbnailViewModel", "collectionThumbnailViewModel", "text",
        "avatarStack", "videoRenderer", "compactVideoRenderer", "gridVideoRenderer", "reelItemRenderer",
        "shortsLockupViewModel", "playlistVideoRenderer", "playlistRenderer", "gridPlaylistRenderer",
        "channelRenderer", "lockupViewModel", "continuationItemRenderer", "showingResultsForRenderer",
        "richItemRenderer", "shelfRenderer", "itemSectionRenderer", "gridRenderer",
        "expandedShelfContentsRenderer", "channelAgeGateRenderer", "videoPrimaryInfoRenderer",
        "videoSecondaryInfoRenderer", "toggleButtonRenderer", "segmentedLikeDislikeButtonRenderer",
        "segmentedLikeDislikeButtonViewModel", "commentThreadRenderer", "commentRenderer", "commentViewModel",
        "commentsHeaderRenderer", "commentEntityPayload", "commentSurfaceEntityPayload",
        "engagementToolbarStateEntityPayload", "c4TabbedHeaderRenderer", "carouselHeaderRenderer",
        "pageHeaderRenderer", "playlistHeaderRenderer", "topicChannelDetailsRenderer",
        // Renderers of list items that the readers do not know: a second key would turn them
        // from catch-all items into items that fail.
        "searchPyvRenderer", "reelShelfRenderer", "adSlotRenderer", "verticalListRenderer",
        "merchandiseShelfRenderer", "carouselItemRenderer", "commentSharedEntityPayload"};
    return names;
}

void add_noise(nlohmann::ordered_json& value)
{
    if (value.is_array()) {
        for (auto& element : value) {
            add_noise(element);
        }
        return;
    }
    if (!value.is_object()) {
        return;
    }
    for (auto& [key, member] : value.items()) {
        add_noise(member);
    }
    if (value.size() == 1 && keyed_variant_names().contains(value.begin().key())) {
        return;
    }
    value["zzUnknownRenderer"] = nlohmann::ordered_json::parse(
        R"({"a":[{"b":{"c":[1,2.5e3,{"d":null,"text":"x","runs":[]}]}}],"simpleText":{"content":7}})");
}

} // namespace

std::string fixture_text(std::string_view file)
{
    std::ifstream in(std::string(LUME_TEST_DATA_DIR) + "/" + std::string(file), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string fixture(std::string_view file, std::string_view member, std::string_view patch)
{
    const auto all = nlohmann::ordered_json::parse(fixture_text(file));
    const auto& value = all.at(std::string(member));
    return value.patch(nlohmann::ordered_json::parse(patch)).dump(2);
}

std::string with_noise(std::string_view json)
{
    auto value = nlohmann::ordered_json::parse(json);
    add_noise(value);
    return value.dump();
}

} // namespace skimmer::tests
