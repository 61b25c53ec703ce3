/*
 * Tests for the settings screen builder. Each test fills a model::Library and a
 * device_sync::SyncStatus, builds the page through SettingsPage, and reads the widget tree, drawn
 * text colours and accessibility names. It then clicks controls and compares the UiIntents
 * collected in page.intents with an expected list in click order. The pure helpers next_quality,
 * fingerprint_text and peer_sync_line are checked directly next to the page that uses them. The
 * fixed clock kNow goes to both the page and peer_sync_line, so relative sync times and revocation
 * checks come out the same on every run.
 */
#include "orvo/base/format/format.hpp"
#include "screens/settings.hpp"
#include "screens_test_support.hpp"
#include "widgets/switch.hpp"

#include <gtest/gtest.h>

#include <map>
#include <variant>

namespace {

using namespace screens_test;
using device_sync::PeerRecord;
using device_sync::SyncStatus;
using device_sync::SyncStatusKind;
using widgets::UiIntent;

// Fixed clock handed to the screen and to peer_sync_line, so "last synced" texts and ages such as
// kNow - 120 do not depend on the wall clock.
constexpr std::int64_t kNow = 1'700'000'000;

// Builds a peer with only the fields the tests vary; last_sync_at and last_error keep their
// defaults unless a test sets them afterwards. A set revoked time is what keeps a peer out of the
// approve and revoke buttons in the device panel tests.
PeerRecord peer(
    std::string id, std::string name, bool pending = false, std::optional<std::int64_t> revoked = {})
{
    PeerRecord record;
    record.id = std::move(id);
    record.name = std::move(name);
    record.pending_approval = pending;
    record.revoked_at = revoked;
    return record;
}

// The Settings page, with the pairing field's buffer it shares.
struct SettingsPage : PageUnderTest {
    // Created here and passed into the screen, so typing into the pairing field can be checked by
    // reading this buffer instead of looking into the widget.
    orvo_ui::local_state::SharedTextBuffer invite = std::make_shared<orvo_ui::local_state::TextBuffer>();

    // Tall enough to show the whole page, so that every control can be clicked.
    explicit SettingsPage(const model::Library& library, const SyncStatus& status = {}, double width = 1194)
    {
        const auto theme = theme_at(1.0);
        // The same theme_at(1.0) value goes to the builder and to the Screen, so colours compared
        // against a fresh theme_at(1.0) in the tests match what was drawn.
        screen = std::make_unique<Screen>(
            screens::settings(screens::SettingsRequest {library, theme, intents, status, invite, kNow}),
            theme, width, 3000);
    }
};

// Turns show_comments and dearrow_thumbnails off so both switch states are checked. Each click
// asks for a toggle through ChangeSetting, which names only the flag and carries no new value.
TEST(SettingsScreen, SwitchesShowTheirFlagsAndAskToToggleThem)
{
    using model::SettingFlag;
    // Order matters: expected intents are pushed in this order and compared with the intents in
    // click order.
    const std::pair<const char*, SettingFlag> switches[] = {
        {"switch_autoplay", SettingFlag::Autoplay},
        {"switch_comments", SettingFlag::ShowComments},
        {"switch_dislikes", SettingFlag::ReturnDislike},
        {"switch_sponsorblock", SettingFlag::SponsorBlock},
        {"switch_dearrow", SettingFlag::DeArrow},
        {"switch_dearrow_titles", SettingFlag::DeArrowTitles},
        {"switch_dearrow_thumbs", SettingFlag::DeArrowThumbnails},
    };
    model::Library library = empty_library();
    library.settings.show_comments = false;
    library.settings.dearrow_thumbnails = false;
    SettingsPage page(library);
    std::vector<UiIntent> expected;
    for (const auto& [id, flag] : switches) {
        // The cast relies on every id in the table naming a widgets::Switch.
        auto& control = static_cast<widgets::Switch&>(page->get(id));
        // library.settings.flag(flag) reads the model's value for the same flag, so the check
        // holds whatever defaults empty_library sets for the other switches.
        EXPECT_EQ(control.on(), library.settings.flag(flag)) << id;
        page->click(control);
        // The expected intent is the same whether the switch was on or off, because ChangeSetting
        // holds just the flag.
        expected.push_back(UiIntent {UiIntent::ChangeSetting {flag}});
    }
    EXPECT_EQ(widgets::take_intents(page.intents), expected);
}

// The colour each text was drawn in.
std::map<std::string, orvo_ui::color::Color> drawn_text_colors(const orvo_ui::scene::Scene& scene)
{
    // Walks the scene's draw commands and keeps only DrawText entries. A text drawn twice keeps
    // the colour of its last draw, since later writes overwrite the map entry.
    std::map<std::string, orvo_ui::color::Color> out;
    for (const auto& command : scene.commands()) {
        if (const auto* text = std::get_if<orvo_ui::scene::DrawText>(&command)) {
            out[text->text] = text->color;
        }
    }
    return out;
}

// Runs with the dearrow flag on and off. Its two sub-row labels switch between text_primary and
// text_secondary, while the parent label stays text_primary either way. With the flag off, the
// dimmed switches must still emit their intents.
TEST(SettingsScreen, DeArrowOffDimsItsSubRowsButTheirSwitchesStillWork)
{
    const auto theme = theme_at(1.0);
    for (const bool dearrow : {true, false}) {
        model::Library library = empty_library();
        library.settings.dearrow = dearrow;
        SettingsPage page(library);
        // colors.at throws when a label was not drawn, so a missing row fails the test instead of
        // comparing against a default colour.
        const auto colors = drawn_text_colors(page->scene());
        const auto sub_row = dearrow ? theme.text_primary : theme.text_secondary;
        EXPECT_EQ(colors.at("Replace clickbait titles"), sub_row) << dearrow;
        EXPECT_EQ(colors.at("Replace thumbnails"), sub_row) << dearrow;
        EXPECT_EQ(colors.at("Enable DeArrow"), theme.text_primary) << dearrow;
    }
    model::Library library = empty_library();
    library.settings.dearrow = false;
    SettingsPage page(library);
    // Dimmed is not disabled: with dearrow off, both sub-row clicks still yield ChangeSetting
    // intents, in click order.
    page->click("switch_dearrow_titles");
    page->click("switch_dearrow_thumbs");
    EXPECT_EQ(widgets::take_intents(page.intents),
        (std::vector {UiIntent {UiIntent::ChangeSetting {model::SettingFlag::DeArrowTitles}},
            UiIntent {UiIntent::ChangeSetting {model::SettingFlag::DeArrowThumbnails}}}));
}

// next_quality steps 1080p → 720p → 480p → auto → 1080p. Values outside that cycle, such as "4K",
// restart at 720p. The button shows the stored value, names it in its accessible name, and on
// click asks for the next one, e.g. "auto" → "1080p".
TEST(SettingsScreen, QualityButtonAsksForTheNextQuality)
{
    const std::pair<const char*, const char*> cases[] = {{"1080p", "720p"}, {"720p", "480p"},
        {"480p", "auto"}, {"auto", "1080p"}, {"4K", "720p"}, {"", "720p"}};
    for (const auto& [current, next] : cases) {
        EXPECT_EQ(screens::next_quality(current), next) << current;
    }
    model::Library library = empty_library();
    library.settings.preferred_quality = "auto";
    SettingsPage page(library);
    auto& button = page->get("quality_btn");
    EXPECT_EQ(texts(button), (std::vector<std::string> {"auto"}));
    EXPECT_EQ(button.accessibility()->name, "Playback quality, currently auto");
    page->click(button);
    EXPECT_EQ(
        widgets::take_intents(page.intents), (std::vector {UiIntent {UiIntent::ChangeQuality {"1080p"}}}));
}

// The map is cleared and refilled with just intro and music_offtopic, yet mode_sponsor still reads
// "Auto-skip": a category missing from the map is shown as auto-skip. Disabled is labelled "Off".
TEST(SettingsScreen, ModeChipsShowTheStoredModeAndCycleIt)
{
    model::Library library = empty_library();
    library.settings.sponsor_categories.clear();
    library.settings.sponsor_categories["intro"] = model::SegmentMode::Show;
    library.settings.sponsor_categories["music_offtopic"] = model::SegmentMode::Disabled;
    library.settings.sponsorblock = false; // the chips still show what is stored
    SettingsPage page(library);
    const std::pair<const char*, const char*> chips[]
        = {{"mode_sponsor", "Auto-skip"}, {"mode_intro", "Show"}, {"mode_music_offtopic", "Off"}};
    for (const auto& [id, label] : chips) {
        EXPECT_EQ(texts(page->get(id)), (std::vector<std::string> {label})) << id;
    }
    EXPECT_EQ(page->get("mode_intro").accessibility()->name,
        std::string(model::category_label(model::SponsorCategory::Intro)) + ": Show");
    // Eight chips although the map holds two entries: the chip list comes from the categories the
    // screen knows, not from the stored map.
    EXPECT_EQ(find_prefixed(page->root(), "mode_").size(), 8u);
    // At this theme scale every chip is 104 wide, whatever the length of its label.
    EXPECT_DOUBLE_EQ(page->get("mode_sponsor").bounds().width(), 104.0);
    // ChangeSegmentHandling names only the category; the intent says nothing about the next mode,
    // so the receiver decides it.
    page->click("mode_music_offtopic");
    EXPECT_EQ(widgets::take_intents(page.intents),
        (std::vector {UiIntent {UiIntent::ChangeSegmentHandling {model::SponsorCategory::MusicOfftopic}}}));
}

// The device panel lists five peers that cover each case: synced, failed, pending,
// pending-but-revoked and revoked. Only the pending, unrevoked peer gets approve and decline
// buttons. Only the two approved, unrevoked peers get revoke buttons, in the order the peers were
// given.
TEST(SettingsScreen, DevicePanelListsPendingAndApprovedPeers)
{
    SyncStatus status;
    status.kind = SyncStatusKind::Ready;
    status.message = "Ready to pair";
    status.local_key = "short";
    PeerRecord synced = peer("AAAAAAAAAAsynced", "Phone");
    synced.last_sync_at = kNow - 120;
    PeerRecord failed = peer("BBBBBBBBBBfailed", "Tablet");
    failed.last_sync_at = kNow - 10;
    failed.last_error = "connection refused";
    status.peers = {synced, failed, peer("CCCCCCCCCCpending", "New", true),
        peer("DDDDDDDDDDgone", "Gone", true, kNow - 5), peer("EEEEEEEEEErevoked", "Old", false, kNow - 5)};
    SettingsPage page(empty_library(), status);

    // The local key is followed by "…" even when it is as short as "short".
    EXPECT_TRUE(has_text(page->root(), "This device · short… · key held by desktop secret broker"));
    // One approve button among two pending peers: the pending peer with revoked_at set is left
    // out.
    EXPECT_EQ(find_prefixed(page->root(), "grayjay_approve_").size(), 1u);
    EXPECT_TRUE(page->has("grayjay_approve_CCCCCCCCCCpending"));
    // The whole key, in groups of four, to compare with what the other device shows.
    EXPECT_TRUE(has_text(page->root(), "Fingerprint CCCC CCCC CCpe ndin g · verify it on Grayjay"));
    EXPECT_TRUE(page->has("grayjay_decline_CCCCCCCCCCpending"));
    const auto revokes = find_prefixed(page->root(), "grayjay_revoke_");
    // ASSERT ends the test before revokes is indexed if the count is wrong.
    ASSERT_EQ(revokes.size(), 2u);
    EXPECT_EQ(revokes[0]->id(), "grayjay_revoke_AAAAAAAAAAsynced");
    EXPECT_EQ(revokes[1]->id(), "grayjay_revoke_BBBBBBBBBBfailed");
    // An error wins over the sync time even though last_sync_at is set. The id is cut to its first
    // 10 characters, so "BBBBBBBBBBfailed" shows as BBBBBBBBBB.
    EXPECT_TRUE(has_text(page->root(), "BBBBBBBBBB · Could not sync · connection refused"));
    EXPECT_TRUE(has_text(page->root(), "Ready"));

    // The status does not change between clicks, so the decline button is still there after
    // approve. The expected list below follows this click order.
    for (const char* id : {"grayjay_pair", "grayjay_sync_now", "grayjay_approve_CCCCCCCCCCpending",
             "grayjay_decline_CCCCCCCCCCpending", "grayjay_revoke_AAAAAAAAAAsynced"}) {
        page->click(id);
    }
    EXPECT_EQ(widgets::take_intents(page.intents),
        (std::vector<UiIntent> {UiIntent {UiIntent::PairDevice {}}, UiIntent {UiIntent::SyncDevices {}},
            UiIntent {UiIntent::ApproveDevice {"CCCCCCCCCCpending"}},
            UiIntent {UiIntent::DeclineDevice {"CCCCCCCCCCpending"}},
            UiIntent {UiIntent::RevokeDevice {"AAAAAAAAAAsynced"}}}));
}

// A default SyncStatus shows the unavailable text and no invite field. The Pairing kind with only
// a revoked peer shows the empty-list text and "Pairing…". It offers no sync-now button, but it
// does show the invite field.
TEST(SettingsScreen, DevicePanelStates)
{
    SyncStatus unavailable;
    unavailable.message = "No broker";
    SettingsPage off(empty_library(), unavailable);
    EXPECT_TRUE(has_text(off->root(),
        "Encrypted device sync is unavailable on this desktop. Ensure the desktop secret broker is available "
        "and "
        "unlocked, then reopen Lume."));
    EXPECT_FALSE(off->has("grayjay_pairing_invite"));

    SyncStatus none;
    none.kind = SyncStatusKind::Pairing;
    // A peer revoked at exactly kNow counts as revoked, so the approved list is empty.
    none.peers = {peer("revokedrevoked", "Old", false, kNow)};
    SettingsPage empty(empty_library(), none);
    EXPECT_TRUE(
        has_text(empty->root(), "No approved devices yet. Pairing requires confirmation on both devices."));
    EXPECT_TRUE(has_text(empty->root(), "Pairing…"));
    EXPECT_FALSE(empty->has("grayjay_sync_now"));
    EXPECT_TRUE(empty->has("grayjay_pairing_invite"));
}

TEST(SettingsScreen, AnUnreadableDeviceListSaysWhereAndOffersToSetItAside)
{
    SyncStatus broken;
    broken.message
        = "The list of paired devices could not be read: peer store error: unsupported peer store version";
    // The path set here must appear verbatim in the explanation checked below.
    broken.unreadable_store = "/home/u/.local/state/orvo-lume/grayjay-peers.json";
    SettingsPage page(empty_library(), broken);
    EXPECT_TRUE(has_text(page->root(), "Unavailable"));
    EXPECT_TRUE(has_text(page->root(), broken.message));
    EXPECT_TRUE(has_text(page->root(),
        "The list of paired devices in /home/u/.local/state/orvo-lume/grayjay-peers.json could not be read, "
        "so "
        "device sync is stopped. You can set the file aside and start with an empty list: it is kept beside "
        "the "
        "old one under a new name, nothing is deleted, and devices are paired again."));
    // Nothing that needs a working list is offered meanwhile.
    EXPECT_FALSE(page->has("grayjay_pairing_invite"));
    EXPECT_FALSE(
        has_text(page->root(), "No approved devices yet. Pairing requires confirmation on both devices."));
    // The intent carries no payload: the screen does not pass the path back.
    page->click("grayjay_set_aside_store");
    EXPECT_EQ(widgets::take_intents(page.intents),
        std::vector<UiIntent> {UiIntent {UiIntent::SetAsideDeviceStore {}}});
}

// Long keys are split into groups of four characters with a single space between groups; the last
// group may be shorter. The colon-separated value and the three-character value come back
// unchanged.
TEST(SettingsScreen, FingerprintsAreWholeAndGrouped)
{
    EXPECT_EQ(screens::fingerprint_text("rT0bq4vVhwL7Bq2nG8uY5sYk3mQ9aZ1xC4eD6fH8jK0="),
        "rT0b q4vV hwL7 Bq2n G8uY 5sYk 3mQ9 aZ1x C4eD 6fH8 jK0=");
    EXPECT_EQ(screens::fingerprint_text("B5:73:0D:11:9A:CE"), "B5:73:0D:11:9A:CE");
    EXPECT_EQ(screens::fingerprint_text("abc"), "abc");
}

// peer_sync_line cuts ids at 10 characters, not bytes. Each of these accented letters takes two
// bytes in UTF-8, so cutting at 10 bytes would keep five letters.
TEST(SettingsScreen, SyncLineNeverUnderflowsAndCutsIdsAtCharacters)
{
    PeerRecord record = peer("ÄÖÜäöüßéèêxyz", "Laptop");
    EXPECT_EQ(screens::peer_sync_line(record, kNow), "ÄÖÜäöüßéèê · Not synced yet");
    record.last_sync_at = kNow + 3600; // ahead of this clock
    // A sync time 3600 seconds ahead would give an age of -3600; the line clamps it to
    // relative(0).
    EXPECT_EQ(screens::peer_sync_line(record, kNow), "ÄÖÜäöüßéèê · Last synced " + orvo::format::relative(0));
    record.last_sync_at = kNow - 7200;
    EXPECT_EQ(
        screens::peer_sync_line(record, kNow), "ÄÖÜäöüßéèê · Last synced " + orvo::format::relative(7200));
    // Once last_error is set, the error replaces the last-synced text even though a time is
    // stored.
    record.last_error = "timed out";
    EXPECT_EQ(screens::peer_sync_line(record, kNow), "ÄÖÜäöüßéèê · Could not sync · timed out");

    SyncStatus status;
    status.kind = SyncStatusKind::Ready;
    // The local key is cut after 18 characters, counted as characters: "ключ-устройства-дл" is 18
    // letters and dashes, so the remaining "инный" is dropped.
    status.local_key = "ключ-устройства-длинный";
    SettingsPage page(empty_library(), status);
    EXPECT_TRUE(
        has_text(page->root(), "This device · ключ-устройства-дл… · key held by desktop secret broker"));
}

TEST(SettingsScreen, InviteFieldWritesTheSharedBuffer)
{
    SyncStatus status;
    status.kind = SyncStatusKind::Ready;
    SettingsPage page(empty_library(), status);
    // The click focuses the field, so the TextCommit events below reach it.
    page->click("grayjay_pairing_invite");
    page->driver().dispatch(orvo_ui::input::TextCommit {"grayjay://"});
    // A frame between commits lets the field apply each one. The two commits append, giving their
    // concatenation in the buffer.
    page->frame();
    page->driver().dispatch(orvo_ui::input::TextCommit {"abc"});
    page->frame();
    EXPECT_EQ(page.invite->get(), "grayjay://abc");
}

} // namespace
