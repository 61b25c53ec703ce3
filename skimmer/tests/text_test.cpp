/*
 * Checks the readers for the text forms found in responses. These cover the plain Text forms and
 * their runs, rich runs that keep links and styles, AttributedText with command and style runs
 * laid over one content string, accessibility labels, and attachment runs with their icon names.
 * Each reader is chosen through read_response, whose optional second template argument names the
 * reader to use. A failed read carries a message that the tests compare word for word. The cases
 * fix which inputs are refused outright and which lose only the part that cannot be read.
 */
#include "skimmer/client/response/reader/lenient_list.hpp"
#include "skimmer/client/response/text/accessibility_text.hpp"
#include "skimmer/client/response/text/attachment_run.hpp"
#include "skimmer/client/response/text/attributed_text.hpp"
#include "skimmer/client/response/text/rich_text.hpp"
#include "skimmer/client/response/text/text.hpp"
#include "skimmer/tests/fixture.hpp"

#include <gtest/gtest.h>

namespace skimmer::client::response::text {
namespace {

using client::response::read_response;
using client::response::url_endpoint::NavigationEndpoint;
using tests::ReadCase;

// Folds success and failure into one string, so a table can list either a text or an expected
// error. The "error: " prefix keeps an error from looking like read text.
std::string plain_or_error(std::string_view json)
{
    auto read = read_response<std::string, plain_text>(json);
    return read ? *read : "error: " + read.error().message();
}

TEST(Text, PlainTextOfEachForm)
{
    // Every refused form gives this one message, because the untagged Text reader only reports
    // that no form matched.
    const std::string no_text = "error: data did not match any variant of untagged enum Text";
    // A run may be an object with text, a bare string, or an object with runs of its own, and all
    // texts are joined in order. Extra keys such as bold are ignored. An object with both
    // simpleText and text is refused, while text beside runs reads as the text alone. One
    // unreadable run refuses the whole Text.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {R"({"simpleText": "abc"})", "abc"},
        {R"({"text": "abc"})", "abc"},
        {R"({"content": "abc"})", "abc"},
        {R"("abc")", "abc"},
        {R"({"runs": [{"text": "a"}, {"text": "b", "bold": true}, "c"]})", "abc"},
        {R"({"runs": []})", ""},
        {R"({"runs": [{"runs": [{"text": "x"}]}]})", "x"},
        {R"({"simpleText": "a", "text": "b"})", no_text},
        {R"({"text": "a", "runs": [{"text": "b"}]})", "a"},
        {R"({"runs": [{"text": "a"}, 5]})", no_text},
        {R"({"runs": {"text": "a"}})", no_text},
        {R"({"simpleText": null})", no_text},
        {R"(null)", no_text},
        {R"(7)", no_text},
        {R"(true)", no_text},
        {R"(["abc"])", no_text},
    };
    for (const auto& [json, expected] : cases) {
        EXPECT_EQ(plain_or_error(json), expected) << json;
    }
    // text_list keeps one string per run instead of joining them. A run in simpleText form counts
    // as one run, and a plain simpleText gives a one-element list.
    auto list = read_response<std::vector<std::string>, text_list>(
        R"({"runs": [{"text": "a"}, {"simpleText": "b"}]})");
    ASSERT_TRUE(list);
    EXPECT_EQ(*list, (std::vector<std::string> {"a", "b"}));
    auto one = read_response<std::vector<std::string>, text_list>(R"({"simpleText": "ab"})");
    ASSERT_TRUE(one);
    EXPECT_EQ(*one, std::vector<std::string> {"ab"});
}

TEST(Text, Fixtures)
{
    EXPECT_EQ(plain_or_error(tests::fixture("texts.json", "simple_title")), "Never Gonna Give You Up");
    EXPECT_EQ(plain_or_error(tests::fixture("texts.json", "view_count_runs")), "1,512,345,678 views");
    EXPECT_EQ(plain_or_error(tests::fixture("texts.json", "description_runs")),
        "Follow Rick: https://rickastley.lnk.to/follow\n#RickAstley");
    // accessibility_text takes the label out of the accessibility data. An empty accessibilityData
    // object fails with an error naming label.
    auto label = read_response<std::string, accessibility_text>(tests::fixture("texts.json", "badge_label"));
    ASSERT_TRUE(label);
    EXPECT_EQ(*label, "Verified");
    auto no_label = read_response<std::string, accessibility_text>(R"({"accessibilityData": {}})");
    ASSERT_FALSE(no_label);
    EXPECT_EQ(no_label.error().message(), "missing field `label`");
}

TEST(RichText, ComponentsFollowTheRuns)
{
    const std::string json = tests::fixture("texts.json", "description_runs");
    // Of the four components, the second carries a Url link and the fourth is italic with a Browse
    // link. The first equals a TextComponent built from its text alone, so it has no link or
    // style.
    auto components = read_response<TextComponents, rich_text>(json);
    ASSERT_TRUE(components) << components.error().to_string();
    ASSERT_EQ(components->size(), 4U);
    EXPECT_EQ((*components)[0], TextComponent {"Follow Rick: "});
    EXPECT_EQ((*components)[1].text, "https://rickastley.lnk.to/follow");
    ASSERT_TRUE((*components)[1].link);
    EXPECT_TRUE(std::holds_alternative<NavigationEndpoint::Url>((*components)[1].link->value));
    EXPECT_TRUE((*components)[3].italic);
    EXPECT_TRUE(std::holds_alternative<NavigationEndpoint::Browse>((*components)[3].link->value));

    // first_run_text_component gives the same value as the first rich component.
    auto first = read_response<TextComponent, first_run_text_component>(json);
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, (*components)[0]);
    // A runs array that is empty, an empty object and an empty array all count as no runs. The
    // single-component reader then fails with a length error, while rich_text gives an empty list.
    for (const char* empty : {R"({"runs": []})", "{}", "[]"}) {
        auto none = read_response<TextComponent, first_run_text_component>(empty);
        ASSERT_FALSE(none) << empty;
        EXPECT_EQ(none.error().message(), "invalid length 0, expected at least 1");
        auto no_components = read_response<TextComponents, rich_text>(empty);
        ASSERT_TRUE(no_components) << empty;
        EXPECT_TRUE(no_components->empty());
    }
}

TEST(RichText, RunEdgeCases)
{
    auto runs = [](const char* json) { return read_response<TextComponents, rich_text>(json); };
    // A run without text fails the whole list, not just that run.
    auto missing_text = runs(R"({"runs": [{"text": "a"}, {"bold": true}]})");
    ASSERT_FALSE(missing_text);
    EXPECT_EQ(missing_text.error().message(), "missing field `text`");
    // The empty watchEndpoint yields no link, but the run still reads and keeps its text and bold
    // flag.
    auto bad_link
        = runs(R"({"runs": [{"text": "a", "navigationEndpoint": {"watchEndpoint": {}}, "bold": true}]})");
    ASSERT_TRUE(bad_link);
    EXPECT_EQ(bad_link->at(0), (TextComponent {"a", std::nullopt, true}));
    // A run given as an array fills text, link and bold in that order, and null leaves the link
    // empty.
    auto array_run = runs(R"({"runs": [["a", null, true]]})");
    ASSERT_TRUE(array_run) << array_run.error().to_string();
    EXPECT_EQ(array_run->at(0), (TextComponent {"a", std::nullopt, true}));
}

TEST(AttributedText, ComponentsOfFixtures)
{
    // The channel name reads as one component that carries a verified badge and a browse link to
    // the channel id.
    auto channel = read_response<TextComponents, AttributedText::deserialize_as>(
        tests::fixture("texts.json", "channel_name_attributed"));
    ASSERT_TRUE(channel) << channel.error().to_string();
    ASSERT_EQ(channel->size(), 1U);
    EXPECT_EQ(channel->at(0).text, "Rick Astley");
    EXPECT_EQ(channel->at(0).verification, model::Verification::Verified);
    ASSERT_TRUE(channel->at(0).link);
    const auto& browse = std::get<NavigationEndpoint::Browse>(channel->at(0).link->value);
    EXPECT_EQ(browse.browse_endpoint.browse_id, "UCuAXFkgsw1L7xaCfnd5JJOw");

    const std::string description = tests::fixture("texts.json", "description_attributed");
    auto components = read_response<TextComponents, AttributedText::deserialize_as>(description);
    ASSERT_TRUE(components) << components.error().to_string();
    std::vector<std::string> texts;
    for (const auto& component : *components) {
        texts.push_back(component.text);
    }
    // These texts laid end to end give exactly the plain string that deserialize_as_plain returns
    // below.
    EXPECT_EQ(texts,
        (std::vector<std::string> {"\xF0\x9F\x8E\xB5 Stream: ", "https://rick.lnk.to/stream", " ",
            "Rick Astley", " \xE2\x80\x94 ", "The Whole Story"}));
    EXPECT_TRUE(components->at(5).bold);
    EXPECT_TRUE(components->at(5).italic);
    EXPECT_FALSE(components->at(0).link);
    // deserialize_as_plain joins the component texts with nothing between them.
    auto plain = read_response<std::string, AttributedText::deserialize_as_plain>(description);
    ASSERT_TRUE(plain);
    EXPECT_EQ(*plain,
        "\xF0\x9F\x8E\xB5 Stream: https://rick.lnk.to/stream Rick Astley \xE2\x80\x94 The Whole Story");
}

TEST(AttributedText, RunEdgeCases)
{
    // Shared tap command used by two of the three command runs below.
    const char* onTap = R"({"innertubeCommand": {"urlEndpoint": {"url": "u"}}})";
    auto read = [](const std::string& json) { return read_response<AttributedText>(json); };
    // Of the three command runs, the one without onTap is dropped. The unreadable onTapOptions 5
    // becomes nullopt while its run stays, and the kept runs stay in the order given. Of the three
    // style runs, the one whose weightLabel is a number is dropped. A run with no style is kept
    // with default values.
    auto text = read(std::string(R"({"content": "abcdef", "commandRuns": [{"startIndex": 0, "length": 1},
        {"startIndex": 4, "length": 2, "onTap": )")
        + onTap + R"(, "onTapOptions": 5},
        {"startIndex": 1, "length": 2, "onTap": )"
        + onTap + R"(, "onTapOptions": {"accessibilityInfo": {"accessibilityLabel": "L"}}}],
        "styleRuns": [{"startIndex": 0, "length": 1}, {"startIndex": 2, "length": 1, "strikethrough": "LINE_STYLE_SINGLE"},
                      {"startIndex": 3, "length": 1, "weightLabel": 700}]})");
    ASSERT_TRUE(text) << text.error().to_string();
    ASSERT_EQ(text->command_runs.size(), 2U);
    EXPECT_EQ(text->command_runs[0].on_tap_options, std::nullopt);
    EXPECT_EQ(text->command_runs[1].on_tap_options->accessibility_info.accessibility_label, "L");
    ASSERT_EQ(text->style_runs.size(), 2U);
    // An absent weight and an absent strikethrough both read as Other.
    EXPECT_EQ(text->style_runs[0], (StyleRun {0, 1, WeightLabel::Other, false, Strikethrough::Other}));
    EXPECT_EQ(text->style_runs[1].strikethrough, Strikethrough::LineStyleSingle);

    // Runs given out of order come out in text order, an unstyled style run changes nothing,
    // and a run that overlaps the one before it takes no text.
    auto components = std::move(*text).into_components();
    std::vector<std::string> texts;
    for (const auto& component : components) {
        texts.push_back(component.text);
    }
    // Traced over "abcdef": the sorted command runs cover units 1..2 and 4..5. "a" at 0 has no
    // link, and "bc" is the first link. The strikethrough run at 2 lies inside "bc", so it comes
    // out empty but still marked. "d" fills the gap at 3, and "ef" is the second link.
    EXPECT_EQ(texts, (std::vector<std::string> {"a", "bc", "", "d", "ef"}));
    EXPECT_TRUE(components[1].link);
    EXPECT_TRUE(components[2].strikethrough);

    auto missing = read(R"({"commandRuns": []})");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message(), "missing field `content`");
    // content is required in array form too. One element is enough, though the message for an
    // empty array names four.
    auto short_array = read(R"([])");
    ASSERT_FALSE(short_array);
    EXPECT_EQ(
        short_array.error().message(), "invalid length 0, expected struct AttributedText with 4 elements");
    auto only_content = read(R"(["x"])");
    ASSERT_TRUE(only_content);
    EXPECT_EQ(only_content->content, "x");
}

TEST(AttributedText, PositionsCountUtf16Units)
{
    // The emoji takes two units, so the run at 3 starts at "b".
    auto components = read_response<TextComponents, AttributedText::deserialize_as>(
        R"({"content": "\ud83d\ude00ab", "styleRuns": [{"startIndex": 3, "length": 9, "italic": true}]})");
    // The emoji holds units 0 and 1 and "a" holds unit 2, so the first component is both. The
    // style run asks for 9 units from 3, but only "b" remains, so the run is cut at the end of the
    // content instead of failing.
    ASSERT_TRUE(components);
    ASSERT_EQ(components->size(), 2U);
    EXPECT_EQ(components->at(0).text,
        "\xF0\x9F\x98\x80"
        "a");
    EXPECT_EQ(components->at(1), (TextComponent {"b", std::nullopt, false, true}));

    // An empty content gives no component, so the first-component reader reports a length of 0.
    auto empty = read_response<TextComponent, first_attributed_component>(R"({"content": ""})");
    ASSERT_FALSE(empty);
    EXPECT_EQ(empty.error().message(), "invalid length 0, expected at least 1");
    // Content with no runs comes back as one component holding all of it, with no link or style.
    auto whole = read_response<TextComponents, AttributedText::deserialize_as>(R"({"content": "plain"})");
    ASSERT_TRUE(whole);
    EXPECT_EQ(*whole, TextComponents {TextComponent {"plain"}});
}

TEST(AttachmentRun, EdgeCases)
{
    using client::response::AttachmentRun;
    using client::response::IconName;
    // silent_list drops entries that fail to read. Here the entry with only an alignment and the
    // one whose image lacks sources go, leaving two of the four.
    const auto runs
        = read_response<std::vector<AttachmentRun>, client::response::silent_list<AttachmentRun>>(R"([
        {"element": {"type": {"imageType": {"image": {"sources": [{"clientResource": {"imageName": "MUSIC_FILLED"}}]}}}}},
        {"element": {"type": {"imageType": {"image": {"sources": []}}}}},
        {"alignment": "ALIGNMENT_VERTICAL_CENTER"},
        {"element": {"type": {"imageType": {"image": {}}}}}
    ])");
    ASSERT_TRUE(runs);
    ASSERT_EQ(runs->size(), 2U);
    // An image named MUSIC_FILLED gives the Artist badge, and an empty source list gives none.
    EXPECT_EQ(runs->at(0).verification(), model::Verification::Artist);
    EXPECT_EQ(runs->at(1).verification(), model::Verification::None);
    EXPECT_TRUE(runs->at(1).element.type.image_type.image.sources.empty());

    // Both names map to AudioBadge. Matching is case-sensitive, so the lowercase name is an
    // unknown variant.
    EXPECT_EQ(read_response<IconName>(R"("AUDIO_BADGE")"), IconName::AudioBadge);
    EXPECT_EQ(read_response<IconName>(R"("MUSIC_FILLED")"), IconName::AudioBadge);
    auto lower = read_response<IconName>(R"("check_circle_filled")");
    ASSERT_FALSE(lower);
    EXPECT_EQ(lower.error().message(),
        "unknown variant `check_circle_filled`, expected one of "
        "`CHECK_CIRCLE_FILLED`, `AUDIO_BADGE`, `MUSIC_FILLED`");
}

} // namespace
} // namespace skimmer::client::response::text
