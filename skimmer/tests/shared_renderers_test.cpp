/*
 * Exercises the renderer parts shared by many responses: continuation items with their two
 * endpoint forms, music continuation data, logged contents lists, the browse wrapper chain, page
 * header metadata, and framework entity mutations. Several patterns recur. Lenient lists keep good
 * items and record a warning for each bad one. Alias keys such as items and contents fill one
 * field, where both present is a duplicate error except in the browse tab list, which keeps the
 * later list. Untagged variants are tried in order, so a body matching the first form never
 * reaches the second. Cases run through tests::run_read_cases in the same form as the other
 * suites.
 */
#include "skimmer/client/response/parts/contents_renderer.hpp"
#include "skimmer/client/response/parts/continuation.hpp"
#include "skimmer/client/response/parts/framework_updates.hpp"
#include "skimmer/client/response/parts/page_header_metadata.hpp"
#include "skimmer/client/response/parts/wrappers.hpp"
#include "skimmer/client/response/reader/empty.hpp"
#include "skimmer/client/response/text/text_box.hpp"
#include "skimmer/tests/fixture.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace skimmer::client::response {
namespace {

constexpr const char* renderers_file = "shared_renderers.json";

// Takes the token from the continuation command form if present. Otherwise it assumes the command
// executor form and takes the token of its first kept command.
std::string token_of(const ContinuationItemRenderer& item)
{
    const auto& endpoint = item.continuation_endpoint.value;
    if (const auto* command = std::get_if<ContinuationCommandWrap>(&endpoint)) {
        return command->continuation_command.token;
    }
    const auto& commands = std::get<CommandExecutorCommandWrap>(endpoint).command_executor_command.commands;
    return commands.empty() ? "<none>" : commands.front().continuation_command.token;
}

TEST(ContinuationItemRenderer, TokenUnderEitherEndpointForm)
{
    const auto token_is = [](std::string token) {
        return [token](const ContinuationItemRenderer& item) { EXPECT_EQ(token_of(item), token); };
    };
    tests::run_read_cases<ContinuationItemRenderer>(renderers_file,
        {
            {"continuation command", "continuation_item", "[]", "",
                token_is("EqcDEgVydXN0bxqdA0VnSVFBVWdVZ2dFTFl6aDJibGRDWlVzd1ZsV0NBUXRKYkd0dmRIWm5OVWR0YjRJQg%"
                         "3D%3D")},
            {"command executor keeps only continuation commands", "command_executor_item", "[]", "",
                [](const ContinuationItemRenderer& item) {
                    // Only the continuation command survives filtering, and it sits at commands/1
                    // in the fixture, as the next case shows by removing it.
                    const auto& wrap = std::get<CommandExecutorCommandWrap>(item.continuation_endpoint.value);
                    ASSERT_EQ(wrap.command_executor_command.commands.size(), 1U);
                    EXPECT_EQ(token_of(item),
                        "Eg0SC2RRdzR3OVdnWGNRGAYyJSIRIgtkUXc0dzlXZ1hjUTAAeAJCEGNvbW1lbnRzLXNlY3Rpb24%3D");
                }},
            {"command executor of other commands only", "command_executor_item",
                R"([{"op":"remove","path":"/continuationEndpoint/commandExecutorCommand/commands/1"}])", "",
                token_is("<none>")},
            {"command executor without commands", "command_executor_item",
                R"([{"op":"remove","path":"/continuationEndpoint/commandExecutorCommand/commands"}])",
                "data did not match any variant of untagged enum ContinuationEndpoint"},
            {"both forms read as the continuation command", "continuation_item",
                R"([{"op":"add","path":"/continuationEndpoint/commandExecutorCommand","value":{"commands":[]}}])",
                "",
                [](const ContinuationItemRenderer& item) {
                    // The continuation command form is tried first, so the added executor key is
                    // ignored.
                    EXPECT_TRUE(
                        std::holds_alternative<ContinuationCommandWrap>(item.continuation_endpoint.value));
                }},
            {"empty token", "continuation_item",
                R"([{"op":"replace","path":"/continuationEndpoint/continuationCommand/token","value":""}])",
                "", token_is("")},
            {"numeric token", "continuation_item",
                R"([{"op":"replace","path":"/continuationEndpoint/continuationCommand/token","value":5}])",
                "data did not match any variant of untagged enum ContinuationEndpoint"},
            {"endpoint missing", "continuation_item", R"([{"op":"remove","path":"/continuationEndpoint"}])",
                "missing field `continuationEndpoint`"},
            {"array forms", "continuation_item", R"([{"op":"replace","path":"","value":[[["T"]]]}])", "",
                token_is("T")},
        });

    // Read directly, the type error surfaces as itself; inside the untagged endpoint it is
    // replaced by the variant message.
    auto token = read_response<ContinuationCommand>(R"({"token": 5})");
    ASSERT_FALSE(token);
    EXPECT_EQ(token.error().message(), "invalid type: integer `5`, expected a string");
}

TEST(MusicContinuationData, RadioNameIsTheSameField)
{
    // The radio key and the plain key fill the same field.
    auto radio = read_response<MusicContinuationData>(tests::fixture(renderers_file, "radio_continuation"));
    ASSERT_TRUE(radio) << radio.error().to_string();
    EXPECT_EQ(radio->next_continuation_data.continuation, "CBQSJRILZFF3NHc5V2dYY1EiAPgBAQ%3D%3D");
    auto plain = read_response<MusicContinuationData>(tests::fixture(renderers_file, "radio_continuation",
        R"([{"op":"move","from":"/nextRadioContinuationData","path":"/nextContinuationData"}])"));
    ASSERT_TRUE(plain);
    // Moving the value to the other key gives an equal result, so nothing records which key was
    // used.
    EXPECT_EQ(*plain, *radio);
    auto both = read_response<MusicContinuationData>(tests::fixture(renderers_file, "radio_continuation",
        R"([{"op":"add","path":"/nextContinuationData","value":{"continuation":"C"}}])"));
    ASSERT_FALSE(both);
    // With both keys present, the duplicate is reported under the plain name even though the radio
    // key came first.
    EXPECT_EQ(both.error().message(), "duplicate field `nextContinuationData`");
    // An empty object fails because continuation is required.
    EXPECT_EQ(read_response<MusicContinuationData>(R"({"nextContinuationData": {}})").error().message(),
        "missing field `continuation`");
}

TEST(ContentsRendererLogged, ItemsWarnAndBothNamesAreOneField)
{
    using Logged = ContentsRendererLogged<ContinuationItemRenderer>;
    // The logged list keeps readable items in order and adds one warning for each failed item. A
    // warning is "error deserializing item: " followed by the item as compact JSON. items is an
    // alias of contents; having both keys fails as a duplicate contents, while a non-array value
    // or a missing key fails the whole read.
    tests::run_read_cases<Logged>(renderers_file,
        {
            {"good items kept, bad ones warned", "chapter_markers", "[]", "",
                [](const Logged& list) {
                    ASSERT_EQ(list.contents.items.size(), 2U);
                    EXPECT_EQ(token_of(list.contents.items[0]), "ChapterToken1");
                    EXPECT_EQ(token_of(list.contents.items[1]), "ChapterToken2");
                    ASSERT_EQ(list.contents.warnings.size(), 2U);
                    EXPECT_EQ(list.contents.warnings[0],
                        R"(error deserializing item: {"macroMarkersListItemRenderer":{"title":{"simpleText":"Intro"},"timeDescription":{"simpleText":"0:00"}}})");
                }},
            {"items is the same field", "chapter_markers",
                R"([{"op":"move","from":"/contents","path":"/items"}])", "",
                [](const Logged& list) { EXPECT_EQ(list.contents.items.size(), 2U); }},
            {"both names", "chapter_markers", R"([{"op":"add","path":"/items","value":[]}])",
                "duplicate field `contents`"},
            {"not an array", "chapter_markers", R"([{"op":"replace","path":"/contents","value":{}}])",
                "invalid type: map, expected a sequence"},
            {"missing", "chapter_markers", R"([{"op":"remove","path":"/contents"}])",
                "missing field `contents`"},
        });
}

using BrowseChain = TwoColumnBrowseResults<
    ContentsRenderer<Tab<ContentRenderer<SectionList<ContentsRenderer<ContinuationItemRenderer>>>>>>;

TEST(Wrappers, BrowseChainDropsTabsThatDoNotRead)
{
    // Tabs whose content does not read are dropped. When both tabs and contents are present, the
    // list from the later key wins with no duplicate error, unlike the logged list above. A
    // non-object renderer or a missing top wrapper fails the whole read.
    tests::run_read_cases<BrowseChain>(renderers_file,
        {
            {"one good tab, one other tab", "browse_chain", "[]", "",
                [](const BrowseChain& chain) {
                    const auto& tabs = chain.two_column_browse_results_renderer.contents;
                    ASSERT_EQ(tabs.size(), 1U);
                    const auto& items = tabs[0].tab_renderer.content.section_list_renderer.contents;
                    ASSERT_EQ(items.size(), 1U);
                    // The one kept item is read through the tab, its content and the section list,
                    // and holds this token.
                    EXPECT_EQ(token_of(items[0]), "4qmFsgJhEiRWTFBMNHhL");
                }},
            {"tab without content dropped", "browse_chain",
                R"([{"op":"remove","path":"/twoColumnBrowseResultsRenderer/tabs/0/tabRenderer/content"}])",
                "",
                [](const BrowseChain& chain) {
                    // Tab 0 is the only readable tab, so removing its content leaves an empty
                    // list.
                    EXPECT_TRUE(chain.two_column_browse_results_renderer.contents.empty());
                }},
            {"tabs and contents keep the later list", "browse_chain",
                R"([{"op":"add","path":"/twoColumnBrowseResultsRenderer/contents","value":[]}])", "",
                [](const BrowseChain& chain) {
                    // The empty contents list added by the patch replaces the tabs that were read.
                    EXPECT_TRUE(chain.two_column_browse_results_renderer.contents.empty());
                }},
            {"tab list missing", "browse_chain",
                R"([{"op":"remove","path":"/twoColumnBrowseResultsRenderer/tabs"}])",
                "missing field `contents`"},
            {"tab list not an object", "browse_chain",
                R"([{"op":"replace","path":"/twoColumnBrowseResultsRenderer","value":[]}])",
                "invalid type: sequence, expected map"},
            {"top wrapper missing", "browse_chain",
                R"([{"op":"move","from":"/twoColumnBrowseResultsRenderer","path":"/singleColumnBrowseResultsRenderer"}])",
                "missing field `twoColumnBrowseResultsRenderer`"},
        });

    // Empty fills the innermost slot, so only the wrapping layers are checked; pageHeaderViewModel
    // is required inside content.
    auto header = read_response<ContentRenderer<PageHeaderRendererContent<Empty>>>(
        tests::fixture(renderers_file, "page_header"));
    ASSERT_TRUE(header) << header.error().to_string();
    EXPECT_EQ(read_response<ContentRenderer<PageHeaderRendererContent<Empty>>>(R"({"content": {}})")
                  .error()
                  .message(),
        "missing field `pageHeaderViewModel`");
    // In array form, a Tab needs exactly one element.
    EXPECT_EQ(read_response<Tab<Empty>>("[]").error().message(),
        "invalid length 0, expected struct Tab with 1 element");
}

TEST(PhMetadataView, RowsKeepTextAndAvatarStackParts)
{
    using client::response::text::TextComponent;
    // Flattens each row into strings, prefixing avatar stack parts with "stack:" so the two part
    // kinds can be told apart.
    const auto part_texts = [](const PhMetadataView& view) {
        std::vector<std::vector<std::string>> rows;
        for (const auto& row : view.content_metadata_view_model.metadata_rows) {
            auto& texts = rows.emplace_back();
            for (const auto& part : row.metadata_parts) {
                if (const auto* text = std::get_if<TextComponent>(&part.value)) {
                    texts.push_back(text->text);
                } else {
                    texts.push_back(
                        "stack:" + std::get<AvatarStack>(part.value).avatar_stack_view_model.text.text);
                }
            }
        }
        return rows;
    };
    using Rows = std::vector<std::vector<std::string>>;
    // Parts other than text or avatarStack are dropped, and so are rows that do not read. A text
    // part with empty content, or a part with two keys, is also dropped, which leaves row 1 with
    // only its views part. Missing rows fail the read.
    tests::run_read_cases<PhMetadataView>(renderers_file,
        {
            {"other parts and rows dropped", "page_header_metadata", "[]", "",
                [&](const PhMetadataView& view) {
                    EXPECT_EQ(part_texts(view),
                        (Rows {{"stack:by Rick Astley", "Playlist"}, {"27 videos", "2,138,504 views"}}));
                }},
            {"text part without a component dropped", "page_header_metadata",
                R"([{"op":"replace","path":"/contentMetadataViewModel/metadataRows/1/metadataParts/0/text/content","value":""}])",
                "",
                [&](const PhMetadataView& view) {
                    EXPECT_EQ(
                        part_texts(view), (Rows {{"stack:by Rick Astley", "Playlist"}, {"2,138,504 views"}}));
                }},
            {"part with two keys dropped", "page_header_metadata",
                R"([{"op":"add","path":"/contentMetadataViewModel/metadataRows/1/metadataParts/0/avatarStack","value":{}}])",
                "",
                [&](const PhMetadataView& view) {
                    EXPECT_EQ(
                        part_texts(view), (Rows {{"stack:by Rick Astley", "Playlist"}, {"2,138,504 views"}}));
                }},
            {"rows missing", "page_header_metadata",
                R"([{"op":"remove","path":"/contentMetadataViewModel/metadataRows"}])",
                "missing field `metadataRows`"},
        });

    // Read alone, an unknown key is an error naming the two accepted keys; inside a row the same
    // part is simply dropped.
    auto other = read_response<MetadataPart>(R"({"iconBadge": {}})");
    ASSERT_FALSE(other);
    EXPECT_EQ(other.error().message(), "unknown variant `iconBadge`, expected `text` or `avatarStack`");
    // The array form of an avatar stack part needs exactly one element.
    auto short_stack = read_response<MetadataPart>(R"({"avatarStack": []})");
    ASSERT_FALSE(short_stack);
    EXPECT_EQ(short_stack.error().message(),
        "invalid length 0, expected struct variant MetadataPart::AvatarStack with 1 element");
}

TEST(FrameworkUpdates, LaterMutationOfAKeyWinsAndBadOnesWarn)
{
    // Mutations are collected into a map by entity key; a later mutation of an existing key
    // replaces the earlier value, and a mutation that fails to read becomes a warning.
    auto updates
        = read_response<FrameworkUpdates<TextBox>>(tests::fixture(renderers_file, "framework_updates"));
    ASSERT_TRUE(updates) << updates.error().to_string();
    const auto& mutations = updates->entity_batch_update.mutations;
    ASSERT_EQ(mutations.items.size(), 2U);
    // The value read for this key is the later of its mutations.
    EXPECT_EQ(mutations.items.at("EgtkUXc0dzlXZ1hjUSD___").text, "second");
    EXPECT_EQ(mutations.items.at("Eg0SC2RRdzR3OVdnWGNR").text, "other");
    ASSERT_EQ(mutations.warnings.size(), 1U);
    // The warning begins with the failed mutation as compact JSON, starting at its entity key.
    EXPECT_TRUE(mutations.warnings[0].starts_with(
        R"(error deserializing item: {"entityKey":"Eg5jb21tZW50LWNvdW50")"));

    auto not_a_list = read_response<FrameworkUpdates<TextBox>>(tests::fixture(renderers_file,
        "framework_updates", R"([{"op":"replace","path":"/entityBatchUpdate/mutations","value":{}}])"));
    ASSERT_FALSE(not_a_list);
    // A non-array mutations value fails the whole read rather than becoming a warning.
    EXPECT_EQ(not_a_list.error().message(), "invalid type: map, expected sequence of entity mutations");
    // The mutations field is required.
    EXPECT_EQ(read_response<FrameworkUpdates<TextBox>>(R"({"entityBatchUpdate": {}})").error().message(),
        "missing field `mutations`");
}

} // namespace
} // namespace skimmer::client::response
