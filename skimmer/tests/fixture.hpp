#pragma once

#include "skimmer/client/response/json_read.hpp"
#include "skimmer/client/response/read_response.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace skimmer::tests {

inline std::string fixture_text(std::string_view file)
{
    std::ifstream in(std::string(LUME_TEST_DATA_DIR) + "/" + std::string(file), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// One member of a fixture file, changed by a JSON patch (RFC 6902, paths relative to the
// member), as JSON text with its keys in the order of the file.
inline std::string fixture(std::string_view file, std::string_view member, std::string_view patch = "[]")
{
    const auto all = nlohmann::ordered_json::parse(fixture_text(file));
    const auto& value = all.at(std::string(member));
    return value.patch(nlohmann::ordered_json::parse(patch)).dump(2);
}

// Objects whose one key names a variant: a second key would change what they mean.
inline const std::set<std::string>& keyed_variant_names()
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

inline void add_noise(nlohmann::ordered_json& value)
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

// The JSON text with an unknown key holding a deep value added to every object that is no
// renderer-keyed variant.
inline std::string with_noise(std::string_view json)
{
    auto value = nlohmann::ordered_json::parse(json);
    add_noise(value);
    return value.dump();
}

// One row of a table test: the fixture member, a patch, and either the expected error
// message or a check of the record read.
template<class T> struct ReadCase {
    const char* name;
    const char* member;
    const char* patch = "[]";
    std::string error;
    std::function<void(const T&)> check;
};

template<class T, auto Reader = &client::response::JsonRead<T>::read>
void run_read_cases(std::string_view file, const std::vector<ReadCase<T>>& cases)
{
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string json = fixture(file, c.member, c.patch);
        auto read = client::response::read_response<T, Reader>(json);
        if (!c.error.empty()) {
            ASSERT_FALSE(read) << json;
            EXPECT_EQ(read.error().message(), c.error);
            continue;
        }
        ASSERT_TRUE(read) << read.error().to_string() << "\n" << json;
        if (c.check) {
            c.check(*read);
        }
    }
}

} // namespace skimmer::tests
