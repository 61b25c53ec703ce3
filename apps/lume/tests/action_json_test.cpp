/*
 * Checks the JSON form of LumeAction and LumeOperation: each variant is written, read back and
 * compared; chosen written forms are pinned to exact text; a set of alternative spellings is
 * accepted; malformed input is refused with a named ErrorKind and an exact message; and diagnostic
 * text is pinned for several variants. every_action and every_operation feed the round-trip tests.
 * Those tests also count the distinct variant codes against the variant's size, so a variant left
 * out of a list fails. Screen routes are also read and written directly through the free read and
 * to_value functions.
 */
#include "actions/lume_action.hpp"
#include "actions/lume_operation.hpp"
#include "model/screen.hpp"
#include "orvo/base/debug.hpp"
#include "orvo/base/json/parse.hpp"

#include <gtest/gtest.h>

#include <set>

namespace {

using actions::LumeAction;
using actions::LumeOperation;
using orvo::json::ErrorKind;

// One value of each LumeAction variant, with fields chosen to reach edges: ClearHistory carries
// the largest 64-bit unsigned value, a reply text holds an escaped quote and a newline, and false
// booleans sit beside true ones.
std::vector<LumeAction> every_action()
{
    return {
        LumeAction::LikeVideo {"v1"},
        LumeAction::SetVideoLiked {"v1", true},
        LumeAction::AddToQueue {"v2"},
        LumeAction::SetQueueMembership {"v2", false},
        LumeAction::SetHistoryEntry {"owner", "v3", 1700000000123, true, "profile:local:watch:v3:1"},
        LumeAction::ClearHistory {"owner", 18446744073709551615ULL, "clear-1"},
        LumeAction::ToggleSubscription {"UC1"},
        LumeAction::SetSubscription {"https://youtube.com/@x", true},
        LumeAction::SetSetting {model::SettingFlag::Autoplay, false},
        LumeAction::CyclePreferredQuality {},
        LumeAction::SetPreferredQuality {"720p"},
        LumeAction::SetSponsorCategory {model::SponsorCategory::MusicOfftopic, model::SegmentMode::Show},
        LumeAction::LikeComment {"v1", 0, "v1:0"},
        LumeAction::SetCommentLiked {"v1:0", true},
        LumeAction::ReplyToComment {"v1", 4, "v1:4", "nice \"one\"\n"},
        LumeAction::SetCommentReply {"v1:4", "r1", "text", false},
    };
}

// One value of each LumeOperation variant. Navigate carries an empty search text here; the
// round-trip test adds one route of each other screen kind.
std::vector<LumeOperation> every_operation()
{
    return {
        LumeOperation::TogglePlayback {},
        LumeOperation::ToggleSidebar {},
        LumeOperation::Share {"v1"},
        LumeOperation::Navigate {model::Screen::search("")},
        LumeOperation::OpenVideo {"v1"},
        LumeOperation::OpenChannel {"UC1"},
        LumeOperation::OpenPlaylist {"PL1"},
        LumeOperation::Download {"v1"},
        LumeOperation::PairDevice {"invite text"},
        LumeOperation::SyncDevices {},
        LumeOperation::ApproveDevice {"peer"},
        LumeOperation::RevokeDevice {"peer"},
        LumeOperation::RecordHistory {"v1"},
        LumeOperation::RemoveHistory {"v1"},
        LumeOperation::ClearHistory {},
    };
}

TEST(ActionJson, EveryActionRoundTrips)
{
    auto const actions = every_action();
    // Codes are gathered in a set, so two entries of the same variant count once.
    std::set<std::size_t> codes;
    for (auto const& original : actions) {
        codes.insert(original.code());
        // The string form is the reference: the value tree from serialize() and the text from a
        // Writer must both agree with it.
        std::string const text = original.serialize_to_string();
        auto back = LumeAction::deserialize(text);
        // ASSERT stops the loop on the first failed read, so *back is never reached on an error;
        // the message carries the input and the reader's error.
        ASSERT_TRUE(back) << text << ": " << back.error().to_string();
        EXPECT_EQ(*back, original) << text;
        // Comparing the value trees checks that the reread action writes exactly what the original
        // wrote.
        EXPECT_EQ(back->serialize(), original.serialize());
        orvo::json::Writer writer;
        original.serialize_to_writer(writer);
        EXPECT_EQ(writer.text(), text);
    }
    // This passes only when the list yields as many distinct codes as the variant has
    // alternatives, so a new variant missing from every_action fails here.
    EXPECT_EQ(codes.size(), std::variant_size_v<LumeAction::Variant>);
}

TEST(ActionJson, EveryOperationRoundTrips)
{
    auto operations = every_operation();
    // Adds a Navigate for each Screen::Kind from 0 to 9. Kinds that carry text get "id" and the
    // others get an empty text, so both the bare-name and the one-key-object route forms are read
    // back.
    for (auto kind = 0; kind < 10; ++kind)
        operations.push_back(LumeOperation::Navigate {model::Screen {static_cast<model::Screen::Kind>(kind),
            model::Screen::carries_text(static_cast<model::Screen::Kind>(kind)) ? "id" : ""}});
    std::set<std::size_t> codes;
    for (auto const& original : operations) {
        codes.insert(original.code());
        // Operations are compared only as text and as values; no writer path is checked for them.
        std::string const text = original.serialize();
        auto back = LumeOperation::deserialize(text);
        ASSERT_TRUE(back) << text << ": " << back.error().to_string();
        EXPECT_EQ(*back, original) << text;
    }
    // This is the same coverage check as for actions, run against LumeOperation::Variant.
    EXPECT_EQ(codes.size(), std::variant_size_v<LumeOperation::Variant>);
}

// Pins exact output. A struct variant is an object keyed by its name, with its fields in
// declaration order. A fieldless variant is its bare name as a string. A route is either a bare
// name (Home) or a one-key object holding its text (Search).
TEST(ActionJson, WrittenFormsFollowFieldOrder)
{
    EXPECT_EQ(LumeAction(LumeAction::SetSetting {model::SettingFlag::Autoplay, false}).serialize_to_string(),
        R"({"SetSetting":{"setting":"Autoplay","enabled":false}})");
    EXPECT_EQ(
        LumeAction(LumeAction::CyclePreferredQuality {}).serialize_to_string(), R"("CyclePreferredQuality")");
    EXPECT_EQ(LumeAction(LumeAction::SetHistoryEntry {"o", "v", 5, true, "m"}).serialize_to_string(),
        R"({"SetHistoryEntry":{"owner_id":"o","video_id":"v","watched_at_ms":5,"present":true,"mutation_id":"m"}})");
    EXPECT_EQ(LumeOperation(LumeOperation::Navigate {model::Screen::search("cats")}).serialize(),
        R"({"Navigate":{"route":{"Search":"cats"}}})");
    EXPECT_EQ(LumeOperation(LumeOperation::Navigate {model::Screen::home()}).serialize(),
        R"({"Navigate":{"route":"Home"}})");
    EXPECT_EQ(LumeOperation(LumeOperation::ClearHistory {}).serialize(), R"("ClearHistory")");
}

// Forms the reader accepts beyond what the writer emits: a fieldless variant keyed to null, with
// whitespace around it; unknown fields with any nested value, ignored; fields in any order; a
// struct variant given as an array of its fields in order; and an enum field given in the
// object-with-null form.
TEST(ActionJson, ReadsTheAcceptedForms)
{
    struct Case {
        std::string text;
        LumeAction expected;
    } const cases[] = {
        {R"("CyclePreferredQuality")", LumeAction::CyclePreferredQuality {}},
        {R"( {"CyclePreferredQuality": null} )", LumeAction::CyclePreferredQuality {}},
        {R"({"SetVideoLiked": {"liked": true, "extra": [1, {"x": null}], "video_id": "v"}})",
            LumeAction::SetVideoLiked {"v", true}},
        {R"({"SetVideoLiked": ["v", false]})", LumeAction::SetVideoLiked {"v", false}},
        {R"({"LikeComment": {"video_id": "v", "index": 0, "comment_id": "c"}})",
            LumeAction::LikeComment {"v", 0, "c"}},
        {R"({"SetSponsorCategory": {"category": "Filler", "mode": {"Disabled": null}}})",
            LumeAction::SetSponsorCategory {model::SponsorCategory::Filler, model::SegmentMode::Disabled}},
    };
    for (auto const& c : cases) {
        auto read = LumeAction::deserialize(c.text);
        ASSERT_TRUE(read) << c.text << ": " << read.error().to_string();
        EXPECT_EQ(*read, c.expected) << c.text;
    }
    // A route in object form reads into the matching Screen; {"Watch": "abc"} gives
    // Screen::watch("abc").
    auto watch = LumeOperation::deserialize(R"({"Navigate": {"route": {"Watch": "abc"}}})");
    ASSERT_TRUE(watch);
    EXPECT_EQ(*watch, LumeOperation(LumeOperation::Navigate {model::Screen::watch("abc")}));
}

// One malformed input and what the reader must report. The message is compared whole, so any
// change of wording fails the test.
struct RefusalCase {
    std::string text;
    ErrorKind kind;
    std::string message; // without the position
};

TEST(ActionJson, RefusesBadActionsWithTheNamedKinds)
{
    // Every LumeAction variant name in declaration order, backquoted. The unknown-variant message
    // lists all of them, so this text must change whenever a variant is added, renamed or
    // reordered.
    std::string const all_actions
        = "`LikeVideo`, `SetVideoLiked`, `AddToQueue`, `SetQueueMembership`, "
          "`SetHistoryEntry`, `ClearHistory`, `ToggleSubscription`, `SetSubscription`, "
          "`SetSetting`, `CyclePreferredQuality`, `SetPreferredQuality`, "
          "`SetSponsorCategory`, `LikeComment`, `SetCommentLiked`, `ReplyToComment`, "
          "`SetCommentReply`";
    // Variant names are case sensitive. The array form is checked against the field count, with
    // "element" singular for one field, while an array longer than the field count reports
    // trailing characters. A u64 field refuses negative and floating values. The first missing
    // field is named. Two variant keys, an empty object and non-object roots all give "expected
    // value". Two hundred nested arrays exceed the recursion limit.
    RefusalCase const cases[] = {
        {R"("LikeVideo")", ErrorKind::InvalidType, "invalid type: unit variant, expected struct variant"},
        {R"("likeVideo")", ErrorKind::UnknownVariant,
            "unknown variant `likeVideo`, expected one of " + all_actions},
        {R"({"Nope": {}})", ErrorKind::UnknownVariant,
            "unknown variant `Nope`, expected one of " + all_actions},
        {R"({"SetHistoryEntry": ["o", "v", 1, true]})", ErrorKind::InvalidLength,
            "invalid length 4, expected struct variant LumeAction::SetHistoryEntry with 5 elements"},
        {R"({"LikeVideo": []})", ErrorKind::InvalidLength,
            "invalid length 0, expected struct variant LumeAction::LikeVideo with 1 element"},
        {R"({"LikeVideo": ["a", "b"]})", ErrorKind::TrailingCharacters, "trailing characters"},
        {R"({"LikeComment": {"video_id": "v", "index": -1, "comment_id": "c"}})", ErrorKind::InvalidValue,
            "invalid value: integer `-1`, expected u64"},
        {R"({"LikeComment": {"video_id": "v", "index": 1.0, "comment_id": "c"}})", ErrorKind::InvalidType,
            "invalid type: floating point `1.0`, expected u64"},
        {R"({"SetVideoLiked": {"video_id": "v", "video_id": "w", "liked": true}})", ErrorKind::DuplicateField,
            "duplicate field `video_id`"},
        {R"({"SetVideoLiked": {"liked": true}})", ErrorKind::MissingField, "missing field `video_id`"},
        {R"({"SetVideoLiked": {}})", ErrorKind::MissingField, "missing field `video_id`"},
        {R"({"SetVideoLiked": {"video_id": "v", "liked": "yes"}})", ErrorKind::InvalidType,
            R"(invalid type: string "yes", expected a boolean)"},
        {R"({"SetVideoLiked": "v"})", ErrorKind::InvalidType,
            R"(invalid type: string "v", expected struct variant LumeAction::SetVideoLiked)"},
        {R"({"SetVideoLiked": null})", ErrorKind::InvalidType,
            "invalid type: null, expected struct variant LumeAction::SetVideoLiked"},
        {R"({"CyclePreferredQuality": 1})", ErrorKind::InvalidType,
            "invalid type: integer `1`, expected unit"},
        {R"({"SetSetting": {"setting": "autoplay", "enabled": true}})", ErrorKind::UnknownVariant,
            "unknown variant `autoplay`, expected one of `SponsorBlock`, `DeArrow`, `DeArrowTitles`, "
            "`DeArrowThumbnails`, `ReturnDislike`, `Autoplay`, `ShowComments`"},
        {R"({"SetSponsorCategory": {"category": "Sponsor", "mode": "skip"}})", ErrorKind::UnknownVariant,
            "unknown variant `skip`, expected one of `Skip`, `Show`, `Disabled`"},
        {R"({"AddToQueue": {"video_id": "v"}, "LikeVideo": {"video_id": "v"}})", ErrorKind::ExpectedSomeValue,
            "expected value"},
        {R"({})", ErrorKind::ExpectedSomeValue, "expected value"},
        {R"(5)", ErrorKind::ExpectedSomeValue, "expected value"},
        {R"([])", ErrorKind::ExpectedSomeValue, "expected value"},
        {R"({"AddToQueue": {"video_id": "v"})", ErrorKind::EofWhileParsingObject,
            "EOF while parsing an object"},
        {R"("CyclePreferredQuality" x)", ErrorKind::TrailingCharacters, "trailing characters"},
        {std::string(200, '[') + std::string(200, ']'), ErrorKind::RecursionLimitExceeded,
            "recursion limit exceeded"},
    };
    // ASSERT_FALSE guards the error() accesses below, which are valid only on a failed read.
    for (auto const& c : cases) {
        auto read = LumeAction::deserialize(c.text);
        ASSERT_FALSE(read) << c.text;
        EXPECT_EQ(read.error().kind, c.kind) << c.text;
        EXPECT_EQ(read.error().message, c.message) << c.text;
    }
}

// Route refusals: Watch as a bare name is refused because it needs text, Home holding a value is
// refused as not unit, route names are case sensitive, and a route object with two keys is
// refused.
TEST(ActionJson, RefusesBadOperationsWithTheNamedKinds)
{
    RefusalCase const cases[] = {
        {R"({"Navigate": {"route": "Watch"}})", ErrorKind::InvalidType,
            "invalid type: unit variant, expected newtype variant"},
        {R"({"Navigate": {"route": {"Home": 1}}})", ErrorKind::InvalidType,
            "invalid type: integer `1`, expected unit"},
        {R"({"Navigate": {"route": {"Watch": 1}}})", ErrorKind::InvalidType,
            "invalid type: integer `1`, expected a string"},
        {R"({"Navigate": {"route": {"home": null}}})", ErrorKind::UnknownVariant,
            "unknown variant `home`, expected one of `Home`, `Trending`, `Subscriptions`, `Queue`, `Watch`, "
            "`Channel`, `Playlist`, `Search`, `History`, `Settings`"},
        {R"({"Navigate": {"route": {"Search": "a", "Home": null}}})", ErrorKind::ExpectedSomeValue,
            "expected value"},
        {R"({"OpenPlaylist": []})", ErrorKind::InvalidLength,
            "invalid length 0, expected struct variant LumeOperation::OpenPlaylist with 1 element"},
        {R"("Share")", ErrorKind::InvalidType, "invalid type: unit variant, expected struct variant"},
    };
    for (auto const& c : cases) {
        auto read = LumeOperation::deserialize(c.text);
        ASSERT_FALSE(read) << c.text;
        EXPECT_EQ(read.error().kind, c.kind) << c.text;
        EXPECT_EQ(read.error().message, c.message) << c.text;
    }
}

// read_screen starts from the settings screen, so a read that succeeded without assigning would
// compare as settings rather than as the expected screen.
TEST(ActionJson, ScreenForms)
{
    // Parses first and then reads into the screen, passing either step's error through unchanged
    // in the Result.
    auto const read_screen = [](std::string_view text) -> orvo::json::Result<model::Screen> {
        auto tree = orvo::json::parse(text);
        if (!tree)
            return std::unexpected(tree.error());
        model::Screen screen = model::Screen::settings();
        if (auto result = read(*tree, screen); !result)
            return std::unexpected(result.error());
        return screen;
    };
    // An empty search text is still written in object form and is not collapsed to a bare name.
    EXPECT_EQ(to_value(model::Screen::search("")).dump(), R"({"Search":""})");
    EXPECT_EQ(read_screen(R"({"Search":""})").value(), model::Screen::search(""));
    EXPECT_EQ(read_screen(R"({"Home": null})").value(), model::Screen::home());
    // Home reads from the bare name as well as from the null-keyed object, while Home with 0, a
    // bare Playlist (which needs text), an array root and a truncated object are each refused with
    // their own kind.
    EXPECT_EQ(read_screen(R"("Home")").value(), model::Screen::home());
    EXPECT_EQ(read_screen(R"({"Home": 0})").error().kind, ErrorKind::InvalidType);
    EXPECT_EQ(read_screen(R"("Playlist")").error().kind, ErrorKind::InvalidType);
    EXPECT_EQ(read_screen(R"(["Home"])").error().kind, ErrorKind::ExpectedSomeValue);
    EXPECT_EQ(read_screen(R"({"Home")").error().kind, ErrorKind::EofWhileParsingObject);
}

// The debug text is a bare name for a fieldless variant and "Name { field: value }" otherwise.
// Strings are quoted with escapes, enum values appear by name, and a route appears as
// Kind("text").
TEST(ActionJson, DiagnosticText)
{
    EXPECT_EQ(
        orvo::debug::debug_string(LumeAction(LumeAction::CyclePreferredQuality {})), "CyclePreferredQuality");
    EXPECT_EQ(
        orvo::debug::debug_string(LumeAction(LumeAction::SetSetting {model::SettingFlag::DeArrow, true})),
        "SetSetting { setting: DeArrow, enabled: true }");
    EXPECT_EQ(orvo::debug::debug_string(LumeAction(LumeAction::SetSponsorCategory {
                  model::SponsorCategory::SelfPromo, model::SegmentMode::Disabled})),
        "SetSponsorCategory { category: SelfPromo, mode: Disabled }");
    EXPECT_EQ(orvo::debug::debug_string(LumeAction(LumeAction::ReplyToComment {"v", 3, "c", "a\"b"})),
        R"(ReplyToComment { video_id: "v", index: 3, comment_id: "c", text: "a\"b" })");
    EXPECT_EQ(orvo::debug::debug_string(LumeOperation(LumeOperation::Navigate {model::Screen::watch("x")})),
        R"(Navigate { route: Watch("x") })");
    // The invite is a credential: diagnostic text never carries it.
    std::string const pair
        = orvo::debug::debug_string(LumeOperation(LumeOperation::PairDevice {"grayjay://secret"}));
    // The whole rendered text is searched, so no fragment of the invite may appear anywhere in it.
    EXPECT_EQ(pair.find("secret"), std::string::npos) << pair;
}

// A 0xFF byte is not valid UTF-8, so the writer substitutes the replacement sequence. Unlike the
// round-trip tests, the text read back then differs from the original in that one place.
TEST(ActionJson, IllFormedTextInAnActionIsWrittenAsReplacement)
{
    // The length-taking constructor builds the three bytes exactly as given.
    LumeAction const action = LumeAction::ReplyToComment {"v", 0, "c", std::string("x\xFFy", 3)};
    std::string const text = action.serialize_to_string();
    auto back = LumeAction::deserialize(text);
    ASSERT_TRUE(back) << text;
    // The bad byte becomes the three-byte replacement sequence, and the letters on either side are
    // kept.
    EXPECT_EQ(back->get_if<LumeAction::ReplyToComment>()->text, "x\xEF\xBF\xBDy");
}

} // namespace
