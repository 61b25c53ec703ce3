// A small program for the window test: it opens a real window with a button, a text
// field and a label, writes every input event it receives to OUTDIR/events.log, and on
// Ctrl+S writes the frame it draws to OUTDIR/shot.png.
//
//     orvo_ui_window_probe OUTDIR [--window-size WxH]

#include "orvo/ui/launch/run.hpp"
#include "orvo/ui/launch/shot_frame.hpp"
#include "orvo/ui/local_state/text_state.hpp"
#include "orvo/ui/scene/cairo_renderer.hpp"
#include "orvo/ui/scene/render_target.hpp"
#include "orvo/ui/widget/pointer_clip.hpp"
#include "orvo/ui/widget/text.hpp"
#include "orvo/ui/widget/text_input.hpp"

#include <fmt/format.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

namespace {

using namespace orvo_ui;

// Appends lines to a file that is truncated when the log is opened.
class Log {
public:
    explicit Log(const std::filesystem::path& path)
        : out_(path, std::ios::trunc)
    { }
    void line(const std::string& text)
    {
        out_ << text << '\n';
        // Flushed per line, so the file holds every line written so far, even while the window is
        // still open.
        out_.flush();
    }

private:
    std::ofstream out_;
};

// A filled box that reports clicks whose press and release both fall inside it.
class Button : public widget::Widget {
public:
    // Keeps only a reference to `log`, which must outlive the button.
    Button(std::string name, Log& log)
        : name_(std::move(name))
        , log_(log)
    { }
    std::string_view widget_name() const override { return "Button"; }
    std::expected<layout::NodeId, layout::LayoutError> build_layout(
        layout::LayoutTree& tree, widget::FrameContext&) override
    {
        layout::Style style;
        style.size = {layout::Dimension::length(160), layout::Dimension::length(48)};
        // A fixed 160 by 48 box that the column may not shrink.
        style.flex_shrink = 0;
        return tree.new_leaf(style);
    }
    void apply_layout(const layout::LayoutTree& tree, layout::NodeId node, double x, double y) override
    {
        const auto l = *tree.layout(node);
        bounds_ = Rect::from_size(x + l.x, y + l.y, l.width, l.height);
    }
    void draw(scene::Scene& scene, widget::FrameContext& ctx) override
    {
        scene.fill_rounded_rect(
            bounds_, ctx.theme.control_radius, hovered_ ? ctx.theme.brand : ctx.theme.accent);
        text::TextStyle style;
        style.size = 15;
        // The label is centred by its measured size: in a button spanning x 0 to 160, a 60-wide
        // label starts at 80 - 30 = 50.
        const auto size = ctx.text.measure(name_, style);
        scene.draw_text(name_, style,
            {bounds_.center().x - size.width / 2, bounds_.center().y - size.height / 2},
            color::Color::white());
    }
    Rect bounds() const override { return bounds_; }
    bool needs_redraw() const override { return dirty_; }
    void mark_drawn() override { dirty_ = false; }
    std::optional<widget::CursorShape> cursor_shape(Point p) const override
    {
        // Compares at scale 1.0, whereas the pointer events below use `ctx.scale`.
        if (widget::contains_scaled(bounds_, p, 1.0)) {
            return widget::CursorShape::Pointer;
        }
        return std::nullopt;
    }
    void handle_event(const input::Event& event, widget::EventContext& ctx, layout::NodeId) override
    {
        if (const auto* move = std::get_if<input::PointerMove>(&event)) {
            const bool over = widget::contains_scaled(bounds_, move->position, ctx.scale);
            // Only a change of hover marks the button dirty; `mark_drawn` clears the flag and
            // `needs_redraw` reports it.
            dirty_ = dirty_ || over != hovered_;
            hovered_ = over;
        } else if (const auto* press = std::get_if<input::PointerPress>(&event)) {
            // Every press sets `pressed_`, so a press outside the button cancels an earlier one
            // inside it.
            pressed_ = widget::contains_scaled(bounds_, press->position, ctx.scale);
        } else if (const auto* release = std::get_if<input::PointerRelease>(&event)) {
            // A click needs a press inside and a release inside, with no earlier widget having
            // handled the release; the release then counts as handled.
            if (pressed_ && widget::contains_scaled(bounds_, release->position, ctx.scale) && !ctx.handled) {
                log_.line("click " + name_);
                ctx.handled = true;
            }
            pressed_ = false;
        }
    }

private:
    std::string name_;
    Log& log_;
    Rect bounds_;
    bool hovered_ = false;
    bool pressed_ = false;
    // Starts dirty so that the first frame draws the button.
    bool dirty_ = true;
};

class Root : public launch::ApplicationRoot {
public:
    Root(std::filesystem::path out, Log& log)
        : out_(std::move(out))
        , log_(log)
    {
        // The order of the children is fixed: 0 is the button, 1 is the field, 2 is the label.
        // `build_layout`, `apply_layout` and `handle_event` index them by these positions.
        children_.push_back(std::make_unique<Button>("Press me", log));
        auto field = std::make_unique<widget::TextInput>(
            widget::TextInput::bound_to(cell_).with_id("field").with_placeholder("Type here"));
        // A non-owning pointer; `children_` owns the field.
        field_ = field.get();
        children_.push_back(std::move(field));
        children_.push_back(
            std::make_unique<widget::Text>(widget::Text("Window probe: events go to events.log", 14)));
    }
    std::string_view widget_name() const override { return "Root"; }
    Children children() const override { return children_; }

    void sync(widget::FrameContext& ctx) override
    {
        for (const auto& child : children_) {
            child->sync(ctx);
        }
        // A changed generation writes the field's text, so several edits between two syncs give a
        // single line.
        if (const auto generation = cell_->generation(); generation != seen_) {
            seen_ = generation;
            log_.line("field " + local_state::local_state_text(cell_));
        }
        // Stored for `bounds`, the ready line and the size of the shot.
        viewport_ = {ctx.state.viewport_width, ctx.state.viewport_height};
    }
    std::expected<layout::NodeId, layout::LayoutError> build_layout(
        layout::LayoutTree& tree, widget::FrameContext& ctx) override
    {
        std::vector<layout::NodeId> nodes;
        for (const auto& child : children_) {
            auto node = child->build_layout(tree, ctx);
            if (!node) {
                return node;
            }
            nodes.push_back(*node);
        }
        // The field sits in a 300-wide box.
        layout::Style field_box;
        field_box.size = {layout::Dimension::length(300), layout::Dimension::length(36)};
        field_box.padding.left = layout::LengthPercentage::length(8);
        field_box.align_items = layout::Align::Center;
        // The field's node is wrapped in a box of its own. `nodes[1]` then becomes the box, so the
        // column's children are button, box and label, and the field's node is reached through
        // `field_box_`.
        auto boxed = tree.new_with_children(field_box, std::span<const layout::NodeId>(&nodes[1], 1));
        if (!boxed) {
            return boxed;
        }
        field_box_ = *boxed;
        nodes[1] = *boxed;
        layout::Style style;
        style.flex_direction = layout::FlexDirection::Column;
        style.size = {layout::Dimension::percent(1), layout::Dimension::percent(1)};
        style.padding = {layout::LengthPercentage::length(20), layout::LengthPercentage::length(20),
            layout::LengthPercentage::length(20), layout::LengthPercentage::length(20)};
        // Leaves 16 between the button, the field box and the label.
        style.gap = {layout::LengthPercentage::length(16), layout::LengthPercentage::length(16)};
        style.align_items = layout::Align::Start;
        return tree.new_with_children(style, nodes);
    }
    void apply_layout(const layout::LayoutTree& tree, layout::NodeId node, double x, double y) override
    {
        const auto nodes = *tree.children(node);
        const auto box = *tree.layout(field_box_);
        // `field_rect_` is the box's absolute area: it is filled behind the field in `draw` and is
        // the origin passed to the field.
        field_rect_ = Rect::from_size(x + box.x, y + box.y, box.width, box.height);
        children_[0]->apply_layout(tree, nodes[0], x, y);
        // The field's offsets are relative to its box, not the root. With the root at (0,0), 20 of
        // padding, a 48-high button and a 16 gap, the box starts at (20,84), and the 8 of left
        // padding puts the field at x 28.
        children_[1]->apply_layout(tree, (*tree.children(field_box_))[0], field_rect_.x0, field_rect_.y0);
        children_[2]->apply_layout(tree, nodes[2], x, y);
        // The first layout is logged once, so the test knows where the button and the field lie.
        if (!announced_) {
            announced_ = true;
            const Rect b = children_[0]->bounds();
            const Rect f = field_->bounds();
            log_.line(fmt::format("layout button {} {} {} {} field {} {} {} {}", b.x0, b.y0, b.x1, b.y1, f.x0,
                f.y0, f.x1, f.y1));
        }
    }
    void draw(scene::Scene& scene, widget::FrameContext& ctx) override
    {
        // The field's background goes down before the children, so the field draws over it.
        scene.fill_rounded_rect(field_rect_, ctx.theme.control_radius, ctx.theme.field);
        for (const auto& child : children_) {
            child->draw_with_presence(scene, ctx);
        }
        if (!ready_) {
            // Logged once, on the first frame, with the viewport and the text scale.
            ready_ = true;
            log_.line(fmt::format(
                "ready {}x{} scale {}", viewport_.first, viewport_.second, ctx.text.scale_factor()));
        }
        if (shot_requested_) {
            // The flag is cleared before writing, and the shot is taken after the children have
            // drawn, so it holds the whole frame.
            shot_requested_ = false;
            write_shot(scene, ctx);
        }
    }
    Rect bounds() const override { return Rect {0, 0, viewport_.first, viewport_.second}; }
    // A pending shot forces a redraw, so Ctrl+S always leads to a frame.
    bool needs_redraw() const override { return shot_requested_ || Widget::needs_redraw(); }

    void handle_event(const input::Event& event, widget::EventContext& ctx, layout::NodeId node) override
    {
        const auto nodes = *ctx.tree.children(node);
        // The button gets the event first, then the field through its node inside `field_box_`.
        // The logging below runs even when a child handled the event.
        children_[0]->handle_event(event, ctx, nodes[0]);
        children_[1]->handle_event(event, ctx, (*ctx.tree.children(field_box_))[0]);
        std::visit(
            [&](const auto& e) {
                using E = std::decay_t<decltype(e)>;
                if constexpr (std::is_same_v<E, input::KeyPress>) {
                    // A key without text is logged by its named-key name.
                    const std::string name = e.key.text().empty()
                        ? std::string(input::named_key_name(std::get<input::NamedKey>(e.key.value)))
                        : std::string(e.key.text());
                    log_.line(fmt::format(
                        "key {}{}{}", name, e.modifiers.ctrl ? " ctrl" : "", e.repeat ? " repeat" : ""));
                    // Only a lowercase `s` with Ctrl, and only if no child claimed the key, asks
                    // for a shot.
                    if (e.modifiers.ctrl && e.key.text() == "s" && !ctx.handled) {
                        shot_requested_ = true;
                    }
                } else if constexpr (std::is_same_v<E, input::TextCommit>) {
                    log_.line("text " + e.text);
                } else if constexpr (std::is_same_v<E, input::PointerPress>) {
                    log_.line(fmt::format("press {} {}", e.position.x, e.position.y));
                } else if constexpr (std::is_same_v<E, input::PointerRelease>) {
                    log_.line(fmt::format("release {} {}", e.position.x, e.position.y));
                } else if constexpr (std::is_same_v<E, input::Wheel>) {
                    log_.line(fmt::format("wheel {} {}", e.dx, e.dy));
                }
            },
            event);
    }

private:
    // The frame as drawn: the scene recorded so far is the whole window.
    void write_shot(const scene::Scene& scene, widget::FrameContext& ctx)
    {
        const double scale = ctx.text.scale_factor();
        // The size is in device pixels: a 480 by 320 viewport at scale 2.0 gives 960 by 640.
        auto target = scene::RenderTarget::offscreen(
            static_cast<int>(viewport_.first * scale), static_cast<int>(viewport_.second * scale));
        // Each failing step logs its message and stops before `shot.png` is written.
        if (!target) {
            log_.line("shot failed: " + target.error().message);
            return;
        }
        // The root draws no background of its own, so the target is cleared to the theme's
        // background first.
        target->clear(ctx.theme.background);
        scene::CairoRenderer(ctx.text).render(scene, target->context());
        auto image = target->snapshot();
        if (!image) {
            log_.line("shot failed: " + image.error().message);
            return;
        }
        if (auto written = launch::ShotFrame::write_png(*image, out_ / "shot.png"); !written) {
            log_.line("shot failed: " + written.error().message);
            return;
        }
        // Logged only once the file has been written.
        log_.line("shot " + (out_ / "shot.png").string());
    }

    std::filesystem::path out_;
    Log& log_;
    local_state::SharedTextState cell_ = local_state::new_text_state("");
    // The last generation of `cell_` that was logged.
    std::uint64_t seen_ = 0;
    std::vector<std::unique_ptr<widget::Widget>> children_;
    widget::TextInput* field_ = nullptr;
    // Reset on every `build_layout`; `apply_layout` and `handle_event` read it.
    layout::NodeId field_box_;
    Rect field_rect_;
    std::pair<double, double> viewport_ {0, 0};
    bool announced_ = false;
    // `announced_`, `ready_` and `shot_requested_` each allow their line or action once per flag
    // set.
    bool ready_ = false;
    bool shot_requested_ = false;
};

} // namespace

int main(int argc, char** argv)
{
    // Without `OUTDIR` the program exits with status 2.
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTDIR [--window-size WxH]\n", argv[0]);
        return 2;
    }
    const std::filesystem::path out = argv[1];
    // The directory is created before the log opens its file inside it.
    std::filesystem::create_directories(out);
    Log log(out / "events.log");
    // `OUTDIR` is dropped and the program name kept, so `launch::run` sees only the options that
    // follow it.
    std::vector<std::string> arguments {argv[0]};
    for (int i = 2; i < argc; ++i) {
        arguments.emplace_back(argv[i]);
    }
    launch::LaunchRecord record;
    record.application_id = "orvo window probe";
    // Both factories build the same `Root`, capturing `out` and `log` by reference; both stay
    // alive until `main` returns.
    record.default_factory = [&] { return std::make_unique<Root>(out, log); };
    record.factory_from_args = [&](const launch::LaunchArgs&) { return std::make_unique<Root>(out, log); };
    // 480 by 320, whatever the arguments say.
    record.initial_window_size = [](const launch::LaunchArgs&) { return launch::WindowSize {480, 320}; };
    auto result = launch::run(record, arguments);
    if (!result) {
        // A launch error exits with status 1, and `closed` is never logged.
        std::fprintf(stderr, "launch failed: %s\n", result.error().message.c_str());
        return 1;
    }
    log.line("closed");
    return 0;
}
