/*
 * Checks how rich text is flattened to plain text when its parts carry links, and which web
 * address each kind of link leads to. Two helpers read JSON into RichText: one through the
 * AttributedText reader, the other through the runs reader. This lets each case be written in
 * whichever response form suits it. ToPlaintext::to_plaintext and RichText::to_plaintext_yt_host
 * produce the flattened text, and richtext::link_target gives the address of one link for a given
 * origin.
 */
#include "skimmer/client/response/reader/read_response.hpp"
#include "skimmer/client/response/text/attributed_text.hpp"
#include "skimmer/client/response/text/rich_text.hpp"
#include "skimmer/model/to_plaintext.hpp"

#include <gtest/gtest.h>

#include <string>

namespace skimmer::model {
namespace {

using client::response::read_response;

// On a failed read the failure is recorded and an empty RichText is returned. The case then fails
// on its own comparison instead of the table stopping.
richtext::RichText attributed(std::string_view json)
{
    auto read = read_response<client::response::text::TextComponents,
        client::response::text::AttributedText::deserialize_as>(json);
    EXPECT_TRUE(read) << read.error().to_string();
    return richtext::RichText {read ? *read : client::response::text::TextComponents {}};
}

// Same as attributed, but for text in the runs form.
richtext::RichText runs(std::string_view json)
{
    auto read
        = read_response<client::response::text::TextComponents, client::response::text::rich_text>(json);
    EXPECT_TRUE(read) << read.error().to_string();
    return richtext::RichText {read ? *read : client::response::text::TextComponents {}};
}

TEST(ToPlaintext, LinksKeepWhereTheyLead)
{
    struct Case {
        const char* name;
        richtext::RichText text;
        std::string expected;
    };
    // A redirect link is replaced by the address in its q parameter, with percent escapes undone.
    // Relative addresses are completed with the origin, and scheme-relative ones get https. A link
    // to another video shows its watch address instead of its text. A link with a start time, or
    // one to a channel, keeps the text as shown. Text without links is joined as is.
    const std::vector<Case> cases {
        {"an outside address behind the redirect page shows that address",
            attributed(R"({"content":"Parts: example.org/pa...","commandRuns":[{"startIndex":7,"length":17,
                "onTap":{"innertubeCommand":{"urlEndpoint":{"url":"/redirect?event=video_description&q=https%3A%2F%2Fexample.org%2Fparts%3Fa%3D1%26b%3D2&v=tinySynth01"}}}}]})"),
            "Parts: https://example.org/parts?a=1&b=2"},
        {"a relative address is made absolute",
            runs(
                R"({"runs":[{"text":"Shop: "},{"text":"/@synthlab/store","navigationEndpoint":{"urlEndpoint":{"url":"/@synthlab/store"}}}]})"),
            "Shop: https://www.youtube.com/@synthlab/store"},
        {"a scheme-relative address gets https",
            runs(
                R"({"runs":[{"text":"cdn","navigationEndpoint":{"urlEndpoint":{"url":"//cdn.example.org/x"}}}]})"),
            "https://cdn.example.org/x"},
        {"an absolute address stays",
            runs(
                R"({"runs":[{"text":"example.org","navigationEndpoint":{"urlEndpoint":{"url":"https://example.org/"}}}]})"),
            "https://example.org/"},
        {"a time stamp keeps its text",
            attributed(R"({"content":"Solder at 1:05 now","commandRuns":[{"startIndex":10,"length":4,
                "onTap":{"innertubeCommand":{"watchEndpoint":{"videoId":"tinySynth01","startTimeSeconds":65}}}}]})"),
            "Solder at 1:05 now"},
        {"another video shows its address",
            attributed(
                R"({"content":"Part two: youtu.be/partTwo0001","commandRuns":[{"startIndex":10,"length":20,
                "onTap":{"innertubeCommand":{"watchEndpoint":{"videoId":"partTwo0001"}}}}]})"),
            "Part two: https://www.youtube.com/watch?v=partTwo0001"},
        {"a channel mention keeps its name",
            attributed(R"({"content":"Thanks @Synth Lab!","commandRuns":[{"startIndex":7,"length":10,
                "onTap":{"innertubeCommand":{"browseEndpoint":{"browseId":"UCsynthlab000000000000000"}}}}]})"),
            "Thanks @Synth Lab!"},
        {"no links: the text joined", runs(R"({"runs":[{"text":"one "},{"text":"two","bold":true}]})"),
            "one two"},
    };
    // SCOPED_TRACE adds the case name to any failure reported inside this loop body.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ToPlaintext::to_plaintext(c.text), c.expected);
    }
    // Relative addresses follow the origin the client is pointed at.
    EXPECT_EQ(cases[1].text.to_plaintext_yt_host("http://127.0.0.1:8080"),
        "Shop: http://127.0.0.1:8080/@synthlab/store");
}

TEST(ToPlaintext, LinkTargetsOfEachKind)
{
    // Returns "(no link)" when nothing was read or the single run lost its link. A missing link
    // then fails visibly instead of looking like an empty target.
    const auto target = [](std::string_view json) {
        const auto text = runs(json);
        EXPECT_EQ(text.components.size(), 1U);
        return text.components.empty() || !text.components[0].link
            ? std::string("(no link)")
            : richtext::link_target(*text.components[0].link, kDesktopWebOrigin);
    };
    // A watch link with startTimeSeconds 65 gets the start time appended to the address as t=65s.
    EXPECT_EQ(
        target(
            R"({"runs":[{"text":"a","navigationEndpoint":{"watchEndpoint":{"videoId":"tinySynth01","startTimeSeconds":65}}}]})"),
        "https://www.youtube.com/watch?v=tinySynth01&t=65s");
    EXPECT_EQ(
        target(
            R"({"runs":[{"text":"a","navigationEndpoint":{"browseEndpoint":{"browseId":"UCsynthlab000000000000000"}}}]})"),
        "https://www.youtube.com/channel/UCsynthlab000000000000000");
    // This browse link, which carries params and a browse id of another shape than the channel ids
    // above, gives an empty target.
    EXPECT_EQ(
        target(
            R"({"runs":[{"text":"#synth","navigationEndpoint":{"browseEndpoint":{"browseId":"FEhashtag","params":"x"}}}]})"),
        "");
    // A watchPlaylistEndpoint maps to the playlist page for its playlist id.
    EXPECT_EQ(
        target(
            R"({"runs":[{"text":"a","navigationEndpoint":{"watchPlaylistEndpoint":{"playlistId":"PLsynth"}}}]})"),
        "https://www.youtube.com/playlist?list=PLsynth");
    // A redirect whose target is no web address is kept as the redirect itself.
    EXPECT_EQ(
        target(
            R"x({"runs":[{"text":"a","navigationEndpoint":{"urlEndpoint":{"url":"/redirect?q=javascript%3Aalert(1)"}}}]})x"),
        "https://www.youtube.com/redirect?q=javascript%3Aalert(1)");
}

} // namespace
} // namespace skimmer::model
