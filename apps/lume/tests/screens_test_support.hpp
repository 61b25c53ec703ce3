#pragma once

#include "model/library.hpp"
#include "orvo/ui/launch/frame_driver.hpp"
#include "orvo/ui/theme/theme.hpp"
#include "orvo/ui/widget/scrollable.hpp"
#include "orvo/ui/widget/text.hpp"
#include "widgets/flex.hpp"
#include "widgets/intent_queue.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace screens_test {

using orvo_ui::widget::Widget;

// A video of a channel with a view count; the rest are plain values.
inline model::Video video(
    std::string id, std::string title, std::string channel_id, std::uint64_t views = 1000)
{
    model::Video v;
    v.id = id;
    v.title = std::move(title);
    v.channel_id = channel_id;
    v.channel_name = "Name of " + channel_id;
    v.views = views;
    v.published = "2 days ago";
    v.duration = 125;
    v.seed = "seed-" + id;
    return v;
}

inline model::Channel channel(std::string id, std::string name, bool verified = false)
{
    model::Channel c;
    c.id = std::move(id);
    c.name = std::move(name);
    c.verified = verified;
    c.seed = "seed-" + c.id;
    return c;
}

// A library with nothing in it but its defaults.
inline model::Library empty_library()
{
    model::Library library;
    library.connection = "sample data";
    return library;
}

// The first widget in depth-first order whose id is `id`, or null.
inline Widget* find(Widget& root, std::string_view id)
{
    if (root.id() == id) {
        return &root;
    }
    for (const auto& child : root.children()) {
        if (Widget* found = find(*child, id)) {
            return found;
        }
    }
    return nullptr;
}

// Every widget whose id starts with the prefix, in depth-first order.
inline std::vector<Widget*> find_prefixed(Widget& root, std::string_view prefix)
{
    std::vector<Widget*> out;
    const auto visit = [&](auto& self, Widget& widget) -> void {
        if (const auto id = widget.id(); id && id->starts_with(prefix)) {
            out.push_back(&widget);
        }
        for (const auto& child : widget.children()) {
            self(self, *child);
        }
    };
    visit(visit, root);
    return out;
}

// Every widget of the widget name ("Text", "Thumbnail"), in depth-first order.
inline std::vector<Widget*> of_kind(Widget& root, std::string_view name)
{
    std::vector<Widget*> out;
    const auto visit = [&](auto& self, Widget& widget) -> void {
        if (widget.widget_name() == name) {
            out.push_back(&widget);
        }
        for (const auto& child : widget.children()) {
            self(self, *child);
        }
    };
    visit(visit, root);
    return out;
}

// The texts of every Text under the root, in depth-first order.
inline std::vector<std::string> texts(Widget& root)
{
    std::vector<std::string> out;
    for (Widget* widget : of_kind(root, "Text")) {
        out.push_back(static_cast<orvo_ui::widget::Text*>(widget)->text());
    }
    return out;
}

inline bool has_text(Widget& root, std::string_view text)
{
    for (const std::string& t : texts(root)) {
        if (t == text) {
            return true;
        }
    }
    return false;
}

inline orvo_ui::theme::Theme theme_at(
    double scale, orvo_ui::theme::Theme theme = orvo_ui::theme::Theme::dark())
{
    theme.scale = static_cast<float>(scale);
    return theme;
}

// Drives one built screen (or block) in a viewport without a window, so that tests can
// read its laid-out tree and click it.
class Screen {
public:
    Screen(
        std::unique_ptr<Widget> root, const orvo_ui::theme::Theme& theme, double width, double height = 900)
        : driver_(std::move(root), theme, 1.0)
    {
        driver_.set_viewport(width, height);
        frame();
    }
    template<std::derived_from<Widget> W>
    Screen(W root, const orvo_ui::theme::Theme& theme, double width, double height = 900)
        : Screen(std::make_unique<W>(std::move(root)), theme, width, height)
    { }

    void frame()
    {
        orvo_ui::scene::Scene scene;
        ASSERT_TRUE(driver_.frame(scene, true).has_value());
        scene_ = std::move(scene);
    }
    void resize(double width, double height = 900)
    {
        driver_.set_viewport(width, height);
        frame();
    }

    Widget& root() { return driver_.root(); }
    Widget& get(std::string_view id)
    {
        Widget* found = find(root(), id);
        EXPECT_NE(found, nullptr) << "no widget " << id;
        return found ? *found : root();
    }
    bool has(std::string_view id) { return find(root(), id) != nullptr; }
    orvo_ui::launch::FrameDriver& driver() { return driver_; }
    const orvo_ui::scene::Scene& scene() const { return scene_; }

    // A primary click in the middle of the widget.
    void click(const Widget& widget)
    {
        const orvo_ui::Point p = widget.bounds().center();
        driver_.dispatch(orvo_ui::input::PointerMove {p});
        driver_.dispatch(orvo_ui::input::PointerPress {orvo_ui::input::PointerButton::Primary, p});
        driver_.dispatch(orvo_ui::input::PointerRelease {orvo_ui::input::PointerButton::Primary, p});
    }
    void click(std::string_view id) { click(get(id)); }

private:
    orvo_ui::launch::FrameDriver driver_;
    orvo_ui::scene::Scene scene_;
};

// A page under test: the intent queue its widgets push to and the screen that drives it.
// A test's own page type builds the page with `intents` (and keeps beside it whatever else
// the page shares, a player or a text buffer) and sets `screen`.
struct PageUnderTest {
    widgets::IntentQueue intents = widgets::new_intent_queue();
    std::unique_ptr<Screen> screen;

    Screen& operator*() { return *screen; }
    Screen* operator->() { return screen.get(); }
};

// True when `inner` lies within `outer`, allowing half a pixel for rounding.
inline bool within(const orvo_ui::Rect& inner, const orvo_ui::Rect& outer)
{
    constexpr double slack = 0.5;
    return inner.x0 >= outer.x0 - slack && inner.y0 >= outer.y0 - slack && inner.x1 <= outer.x1 + slack
        && inner.y1 <= outer.y1 + slack;
}

inline bool overlap(const orvo_ui::Rect& a, const orvo_ui::Rect& b)
{
    constexpr double slack = 0.5;
    return a.x0 < b.x1 - slack && b.x0 < a.x1 - slack && a.y0 < b.y1 - slack && b.y0 < a.y1 - slack;
}

} // namespace screens_test
