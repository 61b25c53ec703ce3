#include "actions/control_record.hpp"
#include "actions/library_file.hpp"
#include "app/lume_app.hpp"
#include "app/search_catalog.hpp"
#include "app_test_support.hpp"
#include "orvo/runtime/tests/temp_folder.hpp"
#include "orvo/ui/search/platform_search.hpp"
#include "screens/palette_index.hpp"
#include "screens_test_support.hpp"
#include "widgets/switch.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace {

using namespace screens_test;
using orvo_ui::input::Key;
using orvo_ui::input::KeyPress;
using orvo_ui::input::NamedKey;

app::LumeAppOptions quiet_options()
{
    app::LumeAppOptions options;
    options.owner = "test-owner";
    options.open_history = [](std::string_view) { return history_store::OwnerHistoryStore::in_memory(); };
    options.engine = app::PlayerEngine::None;
    return options;
}

model::Library palette_library()
{
    model::Library library = empty_library();
    for (int i = 0; i < 5; ++i) {
        library.videos.push_back(video("v" + std::to_string(i), "Cat video " + std::to_string(i), "UCc"));
    }
    library.videos.push_back(video("d", "Dog video", "UCd"));
    return library;
}

// The application in a frame driver without a window.
class AppDriver {
public:
    explicit AppDriver(model::Library library, std::shared_ptr<orvo::actions::ActionHost> host = nullptr,
        model::Screen screen = model::Screen::home())
    {
        auto app = std::make_unique<app::LumeApp>(quiet_options());
        if (host) {
            app->with_action_host(std::move(host));
        }
        app->with_library(std::move(library)).with_screen(std::move(screen));
        app_ = app.get();
        driver_ = std::make_unique<orvo_ui::launch::FrameDriver>(std::move(app), theme_at(1.0), 1.0);
        driver_->set_viewport(1280, 900);
        frame();
    }

    void frame()
    {
        orvo_ui::scene::Scene scene;
        ASSERT_TRUE(driver_->frame(scene, true).has_value());
    }
    void key(Key key, orvo_ui::input::Modifiers modifiers = {})
    {
        driver_->dispatch(KeyPress {std::move(key), modifiers, false});
        frame();
    }
    void type(std::string text)
    {
        driver_->dispatch(orvo_ui::input::TextCommit {std::move(text)});
        frame();
    }
    void click(std::string_view id)
    {
        Widget* widget = find(driver_->root(), id);
        ASSERT_NE(widget, nullptr) << id;
        click_at(widget->bounds().center());
    }
    void click_at(orvo_ui::Point p)
    {
        driver_->dispatch(orvo_ui::input::PointerMove {p});
        driver_->dispatch(orvo_ui::input::PointerPress {orvo_ui::input::PointerButton::Primary, p});
        driver_->dispatch(orvo_ui::input::PointerRelease {orvo_ui::input::PointerButton::Primary, p});
        frame();
    }
    std::optional<std::string_view> focused() const
    {
        return driver_->focused() != nullptr ? driver_->focused()->id() : std::nullopt;
    }
    bool has(std::string_view id) { return find(driver_->root(), id) != nullptr; }
    Widget& get(std::string_view id) { return *find(driver_->root(), id); }
    Widget& root() { return driver_->root(); }
    app::LumeApp& app() { return *app_; }

private:
    std::unique_ptr<orvo_ui::launch::FrameDriver> driver_;
    app::LumeApp* app_ = nullptr;
};

TEST(AppPalette, CtrlKFocusesTheInputAndTypingSurvivesRebuilds)
{
    AppDriver app(palette_library());
    app.click("search_input");
    EXPECT_EQ(app.focused(), "search_input");

    app.key(Key::character("k"), {.ctrl = true});
    ASSERT_TRUE(app.has("palette_scrim"));
    EXPECT_EQ(app.focused(), "palette_input");
    for (const char* letter : {"c", "a", "t"}) {
        app.type(letter); // every letter rebuilds the tree
        EXPECT_EQ(app.focused(), "palette_input");
    }
    EXPECT_EQ(app.app().library().palette_query, "cat");
    EXPECT_EQ(find_prefixed(app.get("palette_scrim"), "palette_row_").size(), 5u);
    EXPECT_EQ(orvo_ui::local_state::local_state_text(app.app().search_cell()), ""); // nothing leaked

    // A click on the card's padding keeps the palette and gives the input its focus back.
    const auto card = app.get("palette_card").bounds();
    app.click_at({card.x0 + 4, card.y1 - 4});
    EXPECT_TRUE(app.has("palette_scrim"));
    EXPECT_EQ(app.focused(), "palette_input");
    app.type("s");
    EXPECT_EQ(app.app().library().palette_query, "cats");

    app.key(Key::character("k"), {.ctrl = true});
    EXPECT_FALSE(app.has("palette_scrim"));
}

TEST(AppPalette, ArrowKeysMoveTheSelectionAndEnterOpensIt)
{
    AppDriver app(palette_library());
    app.key(Key::character("k"), {.ctrl = true});
    app.type("cat");
    EXPECT_EQ(app.app().palette_selection(), 0u);
    for (int i = 0; i < 7; ++i) {
        app.key(Key::named(NamedKey::ArrowDown));
    }
    EXPECT_EQ(app.app().palette_selection(), 4u); // stops at the last row
    app.key(Key::named(NamedKey::ArrowUp));
    EXPECT_EQ(app.app().palette_selection(), 3u);
    EXPECT_EQ(app.focused(), "palette_input"); // the arrows did not take focus away

    app.key(Key::named(NamedKey::Enter));
    EXPECT_FALSE(app.app().library().palette_open);
    EXPECT_EQ(app.app().screen(), model::Screen::watch("v3"));

    // A changed query starts at the first row again.
    app.key(Key::character("k"), {.ctrl = true});
    app.key(Key::named(NamedKey::ArrowDown));
    app.type(" 1");
    EXPECT_EQ(app.app().palette_selection(), 0u);
}

TEST(AppPalette, SearchFieldKeepsFocusWhileTyping)
{
    AppDriver app(palette_library());
    app.click("search_input");
    for (const char* letter : {"d", "o", "g"}) {
        app.type(letter);
        EXPECT_EQ(app.focused(), "search_input");
    }
    app.key(Key::named(NamedKey::Enter));
    EXPECT_EQ(app.app().screen(), model::Screen::search("dog"));
}

TEST(AppPalette, PaletteSeesLibraryChangesFromTheDocument)
{
    AppDriver app(palette_library());
    app.app().library_mut().videos.update_at(5, [&](auto& r) { r.title = "Cat in disguise"; });
    app.key(Key::character("k"), {.ctrl = true});
    app.type("disguise");
    EXPECT_EQ(find_prefixed(app.get("palette_scrim"), "palette_row_").size(), 1u);
}

TEST(SearchCatalogBuild, RecordsOfEachKindWithTheirLimits)
{
    model::Library library = palette_library();
    for (int i = 0; i < 120; ++i) {
        library.videos.push_back(video("x" + std::to_string(i), "Extra " + std::to_string(i), "UCx"));
    }
    model::Channel channel = screens_test::channel("UCc", "Cat Channel");
    channel.handle = "@cats";
    library.channels = {channel};
    library.history = {"ghost", "v1"};
    const auto catalog = app::build_search_catalog(library);
    EXPECT_EQ(catalog->stats().records, 100u + 1u + 1u);

    app::LumeSearchProvider provider(catalog);
    EXPECT_EQ(provider.name(), "Lume");
    const auto history = provider.query("cat video 1");
    std::vector<std::string> ids;
    for (const auto& r : history) {
        ids.push_back(r.id);
    }
    EXPECT_EQ(ids, (std::vector<std::string> {"lume.video:v1", "lume.history:v1"}));
    EXPECT_EQ(history[1].section, "Watch history");
    EXPECT_EQ(history[1].icon, 60);
    EXPECT_TRUE(provider.query("ghost").empty());
    EXPECT_EQ(provider.query("@cats").at(0).id, "lume.channel:UCc");
    EXPECT_EQ(provider.query("extra", 1000).size(), 94u); // only the first 100 videos are held
    EXPECT_EQ(provider.query("extra", 3).size(), 3u);

    app::LumeSearchProvider none(nullptr);
    EXPECT_FALSE(none.stats());
    EXPECT_TRUE(none.query("cat").empty());
    EXPECT_FALSE(none.cursor_is_current({}));

    app::LumeApp lume(quiet_options());
    const auto providers = lume.search_providers();
    ASSERT_EQ(providers.size(), 1u);
    EXPECT_GT(providers[0]->stats()->records, 0u);
}

// The palette and the desktop's search read text alike: case and punctuation never make
// one of them find a title the other misses.
TEST(SearchCatalogBuild, PaletteAndDesktopSearchNormaliseAlike)
{
    struct Case {
        std::string title;
        std::string query;
        bool found;
    };
    for (const auto& c : std::vector<Case> {
             {"Lo-Fi beats to study", "lo-fi", true},
             {"Lo-Fi beats to study", "lo fi beats", true},
             {"Lo-Fi beats to study", "LO.FI", true},
             {"lofi beats", "lo-fi", false},
             {"Rock'n'Roll live", "rock n roll", true},
             {"Rock'n'Roll live", "ROCK'N'ROLL", true},
             {"C.S. Lewis on myth", "lewis", true},
             {"Ünïcode Straße", "ÜNÏCODE", true},
             {"Morning news", "evening", false},
         }) {
        model::Library library = empty_library();
        model::Video listed = video("vid", c.title, "UCx");
        listed.channel_name = "Someone";
        library.videos.push_back(listed);
        screens::PaletteIndex index;
        index.refresh(library);
        EXPECT_EQ(!index.find(library, c.query, false).empty(), c.found) << c.title << " / " << c.query;
        const app::LumeSearchProvider provider(app::build_search_catalog(library));
        EXPECT_EQ(!provider.query(c.query).empty(), c.found) << c.title << " / " << c.query;
    }
}

TEST(AppSettings, SwitchesAndChipsChangeTheDocumentAndSurviveARestart)
{
    const orvo::testing::TempFolder folder;
    const auto& dir = folder.path();
    {
        auto host = std::make_shared<orvo::actions::ActionHost>(actions::open_library_host_in(dir));
        AppDriver app(palette_library(), host, model::Screen::settings());
        ASSERT_TRUE(app.has("switch_autoplay"));
        app.click("switch_autoplay");
        app.click("mode_intro");
        app.click("quality_btn");
        EXPECT_FALSE(static_cast<widgets::Switch&>(app.get("switch_autoplay")).on());
        EXPECT_EQ(texts(app.get("mode_intro")), (std::vector<std::string> {"Show"}));
    }
    auto host = std::make_shared<orvo::actions::ActionHost>(actions::open_library_host_in(dir));
    AppDriver again(palette_library(), host, model::Screen::settings());
    const auto& settings = again.app().library().settings;
    EXPECT_FALSE(settings.autoplay);
    EXPECT_EQ(settings.sponsor_categories.at("intro"), model::SegmentMode::Show);
    EXPECT_EQ(settings.preferred_quality, "720p");
    EXPECT_FALSE(static_cast<widgets::Switch&>(again.get("switch_autoplay")).on());
}

} // namespace

namespace {

// The desktop's search as the shell drives it: every result it offers opens through the
// action tree, the watch-history ones as well as the videos.
TEST(AppDesktopSearch, EveryOfferedResultOpensItsVideo)
{
    auto library = app_test::empty_library();
    library.videos.push_back(app_test::video("v1", "c", 60));
    library.history = {"v1"};
    app_test::AppHarness harness(1280, 800, [&](app::LumeApp& app) { app.with_library(std::move(library)); });
    harness.route_controls();
    harness.frame();
    std::vector<orvo_ui::search::SearchResult> offered;
    for (auto& found : harness.driver().search("v1", 20)) {
        std::ranges::move(found.results, std::back_inserter(offered));
    }
    ASSERT_FALSE(offered.empty());
    for (const auto& result : offered) {
        harness.app().with_screen(model::Screen::home());
        auto invocation = orvo_ui::search::invocation_for(result.action_address(), "desktop-search");
        ASSERT_TRUE(invocation) << result.id;
        harness.driver().invoke(std::move(*invocation));
        harness.frame();
        EXPECT_EQ(harness.app().screen(), model::Screen::watch("v1")) << result.id;
    }
}

// The address a control record holds is what the desktop's search reads back when a result is
// chosen: the same resource and action, whatever the resource id holds ("/", "#", ":").
TEST(AppDesktopSearch, ControlRecordsAreReadBackByTheSearchsActivation)
{
    const std::pair<std::string, std::string> addressed[] = {
        {"lume.video:abc", "open"},
        {"lume.channel:@a/b", "open"},
        {"lume.comment:v1#00ff00ff00ff00ff", "like"},
        {"lume.search-result:video:x", "open"},
        {"lume.device:peer/1", "revoke"},
    };
    for (const auto& [resource, action] : addressed) {
        SCOPED_TRACE(resource);
        const auto record = actions::control_address(resource, action);
        EXPECT_EQ(record.label, "");
        const auto invocation = orvo_ui::search::invocation_for(record.address, "desktop-search");
        ASSERT_TRUE(invocation);
        EXPECT_EQ(invocation->resource, resource);
        EXPECT_EQ(invocation->action, action);
        // A search result of the same action is offered under the same address.
        orvo_ui::search::SearchResult result;
        result.resource = resource;
        result.action = action;
        EXPECT_EQ(result.action_address(), record.address);
        EXPECT_EQ(actions::control_address_for_shell(resource, action), record);
        EXPECT_EQ(actions::control_binding_label(record, "Open").label, "Open");
        EXPECT_EQ(actions::control_binding_label(record, "Open").address, record.address);
    }
    // The desktop's result ids hold well-formed UTF-8 only: such an address is not offered.
    EXPECT_FALSE(actions::control_address_for_shell("lume.video:\xff", "open"));
    auto library = app_test::empty_library();
    library.videos.push_back(app_test::video("v\xff", "c", 60));
    library.videos.push_back(app_test::video("v1", "c", 60));
    EXPECT_EQ(app::build_search_catalog(library)->stats().records, 1U);
}

} // namespace

namespace {

// Titles and names from outside, with a line break, a tab and a right-to-left override,
// stay on their line and keep the override to themselves: in cards, palette rows and the
// window title.
TEST(AppText, OutsideTextStaysOnItsLineAndKeepsItsDirectionToItself)
{
    const std::string rlo = "\u202E";
    const std::string pdf = "\u202C";
    model::Library library = empty_library();
    auto evil = video("v_evil", "Line one\nLine two\t" + rlo + "evil", "UCe");
    evil.channel_name = "Chan" + rlo;
    library.videos.push_back(evil);
    AppDriver app(std::move(library));

    const std::string title = "Line one Line two " + rlo + "evil" + pdf;
    EXPECT_TRUE(has_text(app.root(), title));
    for (const std::string& text : texts(app.root())) {
        EXPECT_EQ(text.find_first_of("\n\t"), std::string::npos) << text;
    }

    app.key(Key::character("k"), {.ctrl = true});
    app.type("line");
    ASSERT_TRUE(app.has("palette_row_0"));
    EXPECT_TRUE(has_text(app.get("palette_row_0"), title));
    // The override closes before " · " so the duration reads in its own direction.
    EXPECT_TRUE(has_text(app.get("palette_row_0"), "Chan" + rlo + pdf + " · 2:05"));

    app.key(Key::named(NamedKey::Enter));
    ASSERT_EQ(app.app().screen(), model::Screen::watch("v_evil"));
    EXPECT_EQ(app.app().accessibility()->name, "Lume — " + title);
}

} // namespace
