#pragma once

#include "orvo/ui/local_state/text_buffer.hpp"
#include "orvo/ui/local_state/text_state.hpp"
#include "orvo/ui/text/text_style.hpp"
#include "orvo/ui/widget/widget.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace orvo_ui::widget {

enum class TextInputKind : std::uint8_t { Plain, Search };

// A one-line text field bound to a shared text cell or to an external buffer: every edit
// is written there, and a value published into the cell from elsewhere replaces what the
// field shows. Editing moves by whole UTF-8 characters; typed text and input-method
// compositions arrive as text events. Ctrl+A, C, X and V select all and use the clipboard.
// Escape is the field's own (the frame loop then takes the focus out of the field).
// The field draws no background; its container does.
class TextInput : public Widget {
public:
    static TextInput bound_to(local_state::SharedTextState cell);
    static TextInput with_buffer(local_state::SharedTextBuffer buffer);

    TextInput with_id(std::string id) &&;
    TextInput with_placeholder(std::string placeholder) &&;
    TextInput with_label(std::string label) &&;
    TextInput with_kind(TextInputKind kind) &&;
    TextInput with_font_size(float size) &&;
    // An inactive field takes no focus.
    TextInput with_inactive(bool inactive) &&;

    const std::string& text() const { return text_; }
    std::size_t caret() const { return caret_; }
    // The selected byte range [first, second); empty when nothing is selected.
    std::pair<std::size_t, std::size_t> selection() const;
    const std::string& preedit() const { return preedit_; }

    std::string_view widget_name() const override { return "TextInput"; }
    std::optional<std::string_view> id() const override;

    void sync(widget::FrameContext& ctx) override;
    std::expected<layout::NodeId, layout::LayoutError> build_layout(
        layout::LayoutTree& tree, widget::FrameContext& ctx) override;
    void apply_layout(const layout::LayoutTree& tree, layout::NodeId node, double x, double y) override;
    void draw(scene::Scene& scene, widget::FrameContext& ctx) override;
    Rect bounds() const override { return bounds_; }

    void handle_event(const input::Event& event, EventContext& ctx, layout::NodeId node) override;
    bool wants_pointer_capture() const override { return capture_; }
    std::optional<CursorShape> cursor_shape(Point point) const override;

    bool is_focusable() const override { return !inactive_; }
    void set_focus(bool focused) override;
    bool has_focus() const override { return focused_; }
    std::optional<Rect> ime_cursor_rect() const override;
    std::optional<AccessNode> accessibility() const override;

    bool needs_redraw() const override { return dirty_; }
    void mark_drawn() override { dirty_ = false; }
    bool is_layout_dirty() const override { return bounds_ == Rect {}; }
    bool layout_needs_measure() const override { return bounds_ == Rect {} || remeasure_; }

private:
    TextInput() = default;

    text::TextStyle style() const;
    bool handle_key(const input::KeyPress& key, EventContext& ctx);
    void insert(std::string_view text);
    // Removes the selection; answers whether there was one.
    bool erase_selection();
    void move_caret(std::size_t to, bool extend);
    // Writes the text to the cell or buffer.
    void store();
    std::size_t index_at(text::TextRenderer& text, Point position, double scale) const;

    local_state::SharedTextState cell_;
    local_state::SharedTextBuffer buffer_;
    std::uint64_t seen_generation_ = 0;
    bool wake_attached_ = false;

    std::optional<std::string> id_;
    std::string placeholder_;
    std::optional<std::string> label_;
    TextInputKind kind_ = TextInputKind::Plain;
    float font_size_ = 14.0f;
    bool inactive_ = false;

    std::string text_;
    std::size_t caret_ = 0;
    std::size_t anchor_ = 0; // the other end of the selection; equal to caret_ when none
    std::string preedit_;
    std::size_t preedit_cursor_ = 0;

    bool focused_ = false;
    bool reveal_caret_ = false; // scroll the caret into view at the next draw
    bool capture_ = false; // a press selects by dragging until the release
    bool remeasure_ = false;
    bool dirty_ = true;
    double scroll_x_ = 0.0;
    Rect bounds_;
    Rect caret_rect_;
};

} // namespace orvo_ui::widget
