/*
 * Checks the serialised forms the client builds without any network: request contexts against
 * golden JSON including key order, request bodies with the context first, cache records and their
 * round trip, and the debug text and encoding of search filters. Filter encodings are checked by
 * base64-decoding them and running protoc --decode_raw on the bytes. That test skips when protoc
 * is not installed.
 */
#include "fixture.hpp"
#include "orvo/crypto/base64.hpp"
#include "orvo/runtime/tests/temp_folder.hpp"
#include "skimmer/client/cache.hpp"
#include "skimmer/client/request_context.hpp"
#include "skimmer/param/search_filter.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>

namespace skimmer::tests {
namespace {

using client::ClientType;
using client::Json;
using namespace param::search_filter;

std::vector<std::string> keys_of(const Json& object)
{
    std::vector<std::string> keys;
    // The order checks built on this only hold if Json keeps keys in insertion order, as the
    // golden comparison also needs.
    for (const auto& [key, value] : object.items()) {
        keys.push_back(key);
    }
    return keys;
}

// The golden contexts list their keys in the order the service expects, so the
// comparison checks order as well as values.
TEST(RequestContext, EachProfileMatchesItsGoldenContext)
{
    const auto golden = Json::parse(fixture_text("request_contexts.json"));
    const client::Origins origins;
    // Every profile in kClientTypes needs an entry in the golden file, because at() throws on a
    // missing key.
    for (const ClientType type : client::kClientTypes) {
        SCOPED_TRACE(client::cache_name(type));
        // The built-in version and a fixed visitor string make each context reproducible.
        const auto context = client::make_context(
            type, std::string(client::builtin_version(type)), origins, {}, true, "CgtWaXNpdG9y");
        const Json& expected = golden.at(std::string(client::cache_name(type)));
        // Comparing dump text makes key order part of the check, not only the values.
        EXPECT_EQ(context.to_json().dump(), expected.dump());
    }
    client::QueryOptions options;
    options.language = param::Language::De;
    options.country = param::Country::At;
    options.time_zone = "Europe/Vienna";
    options.utc_offset_minutes = 60;
    const auto localized = client::make_context(
        ClientType::Desktop, "2.20241216.05.00", origins, options, true, "CgtWaXNpdG9y");
    EXPECT_EQ(localized.to_json().dump(), golden.at("localized_desktop").dump());
    // Without localisation the options' language and country give way to "en" and "US".
    const auto plain = client::make_context(
        ClientType::Desktop, "2.20241216.05.00", origins, options, false, "CgtWaXNpdG9y");
    EXPECT_EQ(plain.to_json()["client"]["hl"], "en");
    EXPECT_EQ(plain.to_json()["client"]["gl"], "US");
}

TEST(RequestContext, BodiesPutTheContextFirst)
{
    const auto context = client::make_context(ClientType::Desktop, "2.1", client::Origins {}, {}, true, "v");
    // The context key is always first, ahead of the body's own keys.
    EXPECT_EQ(
        keys_of(client::with_context(context, client::channel_body("UC1", param::ChannelTab::Videos, {}))),
        (std::vector<std::string> {"context", "browseId", "params"}));
    const auto with_query
        = client::with_context(context, client::channel_body("UC1", param::ChannelTab::Search, "cats"));
    // A channel search adds "query" after "params", and its params differ from the plain tab's.
    EXPECT_EQ(keys_of(with_query), (std::vector<std::string> {"context", "browseId", "params", "query"}));
    EXPECT_EQ(with_query["params"], "EgZzZWFyY2jyBgQKAloA");
    EXPECT_EQ(keys_of(client::with_context(context, client::video_body("v1"))),
        (std::vector<std::string> {"context", "video_id", "content_check_ok", "racy_check_ok"}));
}

TEST(CacheRecords, EntriesLeaveOutWhatIsAbsent)
{
    client::CacheData data;
    // A default entry has no data, so it serialises as a null "data" with no last_update.
    data.clients[ClientType::Desktop] = {};
    data.clients[ClientType::Tv] = client::CacheEntry<client::ClientData>::made(
        {"7.1"}, util::DateTime(std::chrono::sys_days(std::chrono::year(2024) / 12 / 16)));
    const Json json = data.to_json();
    EXPECT_EQ(json["clients"]["desktop"].dump(), R"({"data":null})");
    EXPECT_EQ(
        json["clients"]["tv"].dump(), R"({"last_update":"2024-12-16T00:00:00Z","data":{"version":"7.1"}})");
    // No OAuth token is set yet, so the top level lists only clients and deobf.
    EXPECT_EQ(keys_of(json), (std::vector<std::string> {"clients", "deobf"}));

    // What is written reads back.
    data.clients[ClientType::Desktop].mark_failed(
        util::DateTime(std::chrono::sys_days(std::chrono::year(2024) / 1 / 2)), 1);
    data.oauth_token = client::OauthToken {
        "a", "r", util::DateTime(std::chrono::sys_days(std::chrono::year(2030) / 1 / 1))};
    // Reading the written text back and writing it again must give identical JSON, including the
    // failed mark and the token.
    const auto read = client::CacheData::from_json_text(data.to_json().dump());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->to_json().dump(), data.to_json().dump());
    EXPECT_EQ(read->clients.at(ClientType::Desktop).failed_version, "0.11.4");
    // Unparseable text yields an empty result rather than throwing.
    EXPECT_FALSE(client::CacheData::from_json_text("{not json"));
}

TEST(SearchFilterRecord, DebugFormOfThePopularFilter)
{
    const SearchFilter popular {
        SearchSort::Views, {}, SearchDate::Week, SearchItemType::Video, std::nullopt, false};
    EXPECT_EQ(popular.debug(),
        "SearchFilter { sort: Some(Views), features: {}, date: Some(Week), item_type: Some(Video), length: "
        "None, "
        "verbatim: false }");
    const SearchFilter features {
        std::nullopt, {SearchFeature::IsVr180, SearchFeature::IsHd, SearchFeature::Is4k}, {}, {}, {}, true};
    EXPECT_EQ(features.debug(),
        "SearchFilter { sort: None, features: {IsHd, Is4k, IsVr180}, date: None, item_type: None, length: "
        "None, "
        "verbatim: true }");
}

std::string percent_decode(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A '%' is decoded only when two more characters follow it, and those two are read as hex.
        if (text[i] == '%' && i + 2 < text.size() + 0) {
            out.push_back(static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16)));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

// protoc --decode_raw of the bytes, or nothing when protoc cannot run.
std::optional<std::string> decode_raw(const std::vector<std::uint8_t>& bytes)
{
    // The temporary folder holds the input file only for the length of this call.
    const orvo::testing::TempFolder temp;
    const auto& dir = temp.path();
    const auto input = dir / "message.bin";
    std::ofstream(input, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // stderr is merged into the output so protoc's messages are captured with the result.
    const std::string command = "protoc --decode_raw < '" + input.string() + "' 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return std::nullopt;
    }
    std::string output;
    char buffer[512];
    while (const std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe)) {
        output.append(buffer, got);
    }
    const int status = ::pclose(pipe);
    // A failed or abnormal exit returns nothing, which the test then reports as a failure rather
    // than a skip.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return std::nullopt;
    }
    return output;
}

TEST(SearchFilterRecord, EncodingDecodesWithProtoc)
{
    // Without protoc the test reports the missing tool and returns instead of failing.
    if (std::system("protoc --version > /dev/null 2>&1") != 0) {
        LUME_MISSING_TOOL("protoc is not installed (Debian's protobuf-compiler; scripts/setup installs it)");
        return;
    }
    struct Case {
        SearchFilter filter;
        std::string decoded;
    };
    const std::vector<Case> cases {
        {SearchFilter {SearchSort::Views, {}, SearchDate::Week, SearchItemType::Video, std::nullopt, false},
            "1: 3\n2 {\n  1: 3\n  2: 1\n}\n"},
        {SearchFilter {std::nullopt, {SearchFeature::IsVr180, SearchFeature::IsHd, SearchFeature::IsLive},
             std::nullopt, SearchItemType::Playlist, SearchLength::Medium, true},
            "2 {\n  2: 3\n  3: 3\n  4: 1\n  8: 1\n  26: 1\n}\n8 {\n  1: 1\n}\n"},
        {SearchFilter {SearchSort::Rating, {}, std::nullopt, std::nullopt, std::nullopt, false}, "1: 1\n"},
        {SearchFilter {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter.debug());
        const std::string encoded = c.filter.encode();
        // The characters +, / and = never appear raw in the encoded filter, so percent_decode must
        // undo their escaping before base64 decoding.
        EXPECT_EQ(encoded.find_first_of("+/="), std::string::npos) << encoded;
        const auto bytes
            = orvo::crypto::decode_base64(percent_decode(encoded), orvo::crypto::Base64Variant::Standard);
        ASSERT_TRUE(bytes) << encoded;
        // An empty filter encodes to no bytes, and protoc prints nothing for it.
        const auto decoded = decode_raw(*bytes);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(*decoded, c.decoded);
    }
}

} // namespace
} // namespace skimmer::tests
