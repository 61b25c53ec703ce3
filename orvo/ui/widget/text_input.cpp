/*
 * A one-line editable field that keeps its UTF-8 text, a caret and a selection anchor as byte
 * offsets, and mirrors the text to either a generation-stamped shared cell or a plain buffer. sync
 * pulls outside changes in once per frame. Key, commit and preedit events edit the text through
 * insert, erase_selection and move_caret, and each edit that changes the text ends in store, so
 * the cell or buffer sees it. draw scrolls the line sideways to follow the caret, splices any
 * input-method composition in at the caret, and records the caret rectangle that ime_cursor_rect
 * reports. A primary press places the caret, and dragging while capture_ is held extends the
 * selection.
 */
#include "orvo/ui/widget/text_input.hpp"

#include "orvo/base/utf8.hpp"
#include "orvo/ui/log.hpp"
#include "orvo/ui/text_selection/clipboard.hpp"
#include "orvo/ui/widget/node_rect.hpp"
#include "orvo/ui/widget/pointer_clip.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>

namespace orvo_ui::widget {

namespace {

// The caret's width is also taken off the visible width when scrolling, so the whole caret stays
// inside the field.
constexpr double kCaretWidth = 1.5;

// Steps back from byte offset at to the start of the previous UTF-8 character by skipping
// continuation bytes (10xxxxxx). For "aé" (bytes 61 C3 A9), offset 3 goes to 1. An offset past the
// end is treated as the end, and offset 0 stays 0.
std::size_t previous_boundary(std::string_view text, std::size_t at)
{
    if (at == 0) {
        return 0;
    }
    std::size_t i = std::min(at, text.size()) - 1;
    // The loop stops at index 0 even when that byte is a continuation byte, so the result never
    // underflows.
    while (i > 0 && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) {
        --i;
    }
    return i;
}

// Moves forward by the decoded length of the character at at. An offset at or past the end gives
// the text's size, so the caret never passes the end.
std::size_t next_boundary(std::string_view text, std::size_t at)
{
    if (at >= text.size()) {
        return text.size();
    }
    return at + orvo::utf8::decode(text, at).length;
}

// A single line keeps no line breaks or other control characters; what remains is valid UTF-8.
std::string single_line(std::string_view text)
{
    std::string out;
    for (const char c : orvo::utf8::to_lossy(text)) {
        const auto byte = static_cast<unsigned char>(c);
        // A line break or tab becomes one space each. Other bytes below 0x20 and DEL are dropped,
        // so "a\r\nb" becomes "a  b".
        if (byte == '\n' || byte == '\r' || byte == '\t') {
            out.push_back(' ');
        } else if (byte >= 0x20 && byte != 0x7F) {
            out.push_back(c);
        }
    }
    return out;
}

} // namespace

// The field starts with the cell's text and generation, so the first sync does not treat the
// present value as new. The caret starts at the end, with nothing selected.
TextInput TextInput::bound_to(local_state::SharedTextState cell)
{
    TextInput input;
    auto [text, generation] = cell->read();
    input.text_ = std::move(text);
    input.seen_generation_ = generation;
    input.caret_ = input.anchor_ = input.text_.size();
    input.cell_ = std::move(cell);
    return input;
}

// A buffer has no generation, so sync compares the whole text each frame instead.
TextInput TextInput::with_buffer(local_state::SharedTextBuffer buffer)
{
    TextInput input;
    input.text_ = buffer->get();
    input.caret_ = input.anchor_ = input.text_.size();
    input.buffer_ = std::move(buffer);
    return input;
}

TextInput TextInput::with_id(std::string id) &&
{
    id_ = std::move(id);
    return std::move(*this);
}

TextInput TextInput::with_placeholder(std::string placeholder) &&
{
    placeholder_ = std::move(placeholder);
    return std::move(*this);
}

TextInput TextInput::with_label(std::string label) &&
{
    label_ = std::move(label);
    return std::move(*this);
}

TextInput TextInput::with_kind(TextInputKind kind) &&
{
    kind_ = kind;
    return std::move(*this);
}

// Setting remeasure_ makes layout_needs_measure ask for a fresh measure, so the height follows the
// new font size. build_layout clears it once a node is made.
TextInput TextInput::with_font_size(float size) &&
{
    font_size_ = size;
    remeasure_ = true;
    return std::move(*this);
}

TextInput TextInput::with_inactive(bool inactive) &&
{
    inactive_ = inactive;
    return std::move(*this);
}

std::pair<std::size_t, std::size_t> TextInput::selection() const
{
    return {std::min(caret_, anchor_), std::max(caret_, anchor_)};
}

std::optional<std::string_view> TextInput::id() const
{
    // A field without an id answers "text_input".
    return id_ ? std::string_view(*id_) : std::string_view("text_input");
}

text::TextStyle TextInput::style() const
{
    text::TextStyle s;
    s.size = font_size_;
    return s;
}

// The wake handle is attached once, on the first frame that offers one. A cell value replaces the
// field's text only when its generation has moved on and the text differs. store records the
// generation of the field's own publishes, so its own writes are not read back as outside changes.
// A replaced text puts the caret at the end and drops the selection.
void TextInput::sync(widget::FrameContext& ctx)
{
    if (cell_) {
        if (!wake_attached_ && ctx.wake) {
            cell_->wake_handle().attach(ctx.wake);
            wake_attached_ = true;
        }
        auto [text, generation] = cell_->read();
        if (generation != seen_generation_) {
            seen_generation_ = generation;
            if (text != text_) {
                text_ = std::move(text);
                caret_ = anchor_ = text_.size();
                dirty_ = true;
            }
        }
    } else if (buffer_) {
        // A buffer has no generation to compare, so every frame compares the full text. Any
        // difference resets the caret to the end.
        std::string text = buffer_->get();
        if (text != text_) {
            text_ = std::move(text);
            caret_ = anchor_ = text_.size();
            dirty_ = true;
        }
    }
}

std::expected<layout::NodeId, layout::LayoutError> TextInput::build_layout(
    layout::LayoutTree& tree, widget::FrameContext& ctx)
{
    text::TextRenderer* renderer = &ctx.text;
    const text::TextStyle s = style();
    // The height is one line of "Ag", which covers the ascender and descender, plus 8 units,
    // unless the layout already fixes it. The width is only what the layout already knows, else 0,
    // because the node style below stretches it to the container.
    auto measure = [renderer, s](const layout::MeasureInput& in) {
        const float line = renderer->measure("Ag", s).height;
        return layout::Size {in.known_width.value_or(0.0f), in.known_height.value_or(line + 8.0f)};
    };
    // The field takes the width its container gives it; in a row it shrinks to what the
    // other items leave.
    layout::Style node_style;
    node_style.size.width = layout::Dimension::percent(1.0f);
    node_style.min_size.width = layout::Dimension::length(0.0f);
    node_style.flex_shrink = 1.0f;
    auto node = tree.new_leaf_with_measure(node_style, std::move(measure));
    if (node) {
        register_node(ctx, *node, *this);
        remeasure_ = false;
    }
    return node;
}

void TextInput::apply_layout(const layout::LayoutTree& tree, layout::NodeId node, double x, double y)
{
    move_bounds(bounds_, dirty_, node_rect(tree, node, x, y));
}

void TextInput::draw(scene::Scene& scene, widget::FrameContext& ctx)
{
    if (bounds_.is_empty()) {
        return;
    }
    const text::TextStyle s = style();
    text::TextRenderer& renderer = ctx.text;
    // The composition is spliced into a copy at the caret, so measuring and drawing see the text
    // as it will read. text_ itself is unchanged until a commit.
    std::string shown = text_;
    shown.insert(caret_, preedit_);
    const double line = renderer.measure("Ag", s).height;
    const double top = bounds_.y0 + (bounds_.height() - line) / 2.0;
    // The caret is drawn at the composition's own cursor. With caret 5 and preedit cursor 2, it
    // sits at byte 7 of shown.
    const double caret_in_text = renderer.caret_x(shown, s, caret_ + preedit_cursor_);
    // Scrolling follows the caret so that it always stays inside the field.
    const double width = bounds_.width() - kCaretWidth;
    // The scroll is adjusted only while focused or after an edit asked to reveal the caret. With a
    // width of 100, the caret at 130 and a scroll of 0, the scroll becomes 30.
    if (focused_ || reveal_caret_) {
        if (caret_in_text - scroll_x_ > width) {
            scroll_x_ = caret_in_text - width;
        } else if (caret_in_text < scroll_x_) {
            scroll_x_ = caret_in_text;
        }
        reveal_caret_ = false;
    }
    // An empty text has no width; laying it out would cost Pango the font's full metrics.
    const double full = shown.empty() ? 0.0 : renderer.measure(shown, s).width;
    // This clamp runs after the caret adjustment. The line never scrolls past the point where its
    // end meets the right edge, and a text narrower than the field always scrolls back to 0.
    scroll_x_ = std::clamp(scroll_x_, 0.0, std::max(0.0, full - width));
    const double left = bounds_.x0 - scroll_x_;

    scene.push_clip(scene::ClipShape::rectangle(bounds_));
    const auto [first, last] = selection();
    if (first != last) {
        const double x0 = renderer.caret_x(shown, s, first);
        const double x1 = renderer.caret_x(shown, s, last);
        scene.fill_rounded_rect(
            Rect {left + x0, top, left + x1, top + line}, 2.0, ctx.theme.accent.with_alpha(0.35f));
    }
    if (shown.empty()) {
        if (!placeholder_.empty()) {
            // The placeholder sits at the field's left edge, in the secondary colour, and ignores
            // the scroll.
            scene.draw_text(placeholder_, s, {bounds_.x0, top}, ctx.theme.text_secondary);
        }
    } else {
        scene.draw_text(shown, s, {left, top}, ctx.theme.text_primary);
    }
    // The composition is underlined by a one-unit line along the bottom of the text line, running
    // from the caret to the composition's end.
    if (!preedit_.empty()) {
        const double x0 = renderer.caret_x(shown, s, caret_);
        const double x1 = renderer.caret_x(shown, s, caret_ + preedit_.size());
        scene.fill_rounded_rect(
            Rect {left + x0, top + line - 1.0, left + x1, top + line}, 0.0, ctx.theme.text_primary);
    }
    // caret_rect_ is recorded on every draw, even when the caret is not painted. ime_cursor_rect
    // hands it to the input method while the field is focused.
    caret_rect_ = Rect {left + caret_in_text, top, left + caret_in_text + kCaretWidth, top + line};
    // The caret is not painted on a frame marked still, for example when the cursor blink is off.
    if (focused_ && !ctx.still) {
        scene.fill_rounded_rect(caret_rect_, 0.0, ctx.theme.text_primary);
    }
    scene.pop_clip();
}

std::size_t TextInput::index_at(text::TextRenderer& text, Point position, double scale) const
{
    // Converts a window position to an offset in the text: divide by the scale, take off the
    // field's left edge, then add the scroll. At x 240, scale 2, x0 100 and scroll 15, that gives
    // 35. The composition is not part of the hit test.
    const double x = position.x / scale - bounds_.x0 + scroll_x_;
    return text.index_at_x(text_, style(), x);
}

void TextInput::handle_event(const input::Event& event, EventContext& ctx, layout::NodeId node)
{
    if (const auto* move = std::get_if<input::PointerMove>(&event)) {
        // While a press holds capture, every move extends the selection from the anchor that the
        // press set.
        if (capture_) {
            move_caret(index_at(ctx.text, move->position, ctx.scale), true);
        }
        return;
    }
    if (const auto* press = std::get_if<input::PointerPress>(&event)) {
        // Only an unclaimed primary press inside an active field places the caret. The field then
        // claims the press, names its node as the target and keeps capture until the primary
        // button is released.
        if (press->button != input::PointerButton::Primary || ctx.handled || inactive_
            || !contains_scaled(bounds_, press->position, ctx.scale)) {
            return;
        }
        move_caret(index_at(ctx.text, press->position, ctx.scale), false);
        capture_ = true;
        ctx.handled = true;
        ctx.target = node;
        return;
    }
    if (const auto* release = std::get_if<input::PointerRelease>(&event)) {
        if (release->button == input::PointerButton::Primary && capture_) {
            capture_ = false;
            ctx.handled = true;
        }
        return;
    }
    // Keyboard and text events are handled only while focused, and only if nothing before the
    // field claimed them.
    if (!focused_ || ctx.handled) {
        return;
    }
    if (const auto* key = std::get_if<input::KeyPress>(&event)) {
        ctx.handled = handle_key(*key, ctx);
        return;
    }
    // A commit ends any composition: the preedit is dropped, then the committed text is inserted
    // at the caret like typed text.
    if (const auto* commit = std::get_if<input::TextCommit>(&event)) {
        preedit_.clear();
        preedit_cursor_ = 0;
        insert(commit->text);
        ctx.handled = true;
        return;
    }
    if (const auto* preedit = std::get_if<input::TextPreedit>(&event)) {
        // The composition is cleaned like typed text. Its cursor is clamped to the composition's
        // byte length, so draw never places the caret beyond it.
        preedit_ = single_line(preedit->text);
        preedit_cursor_ = std::min(preedit->cursor, preedit_.size());
        dirty_ = true;
        ctx.handled = true;
    }
}

bool TextInput::handle_key(const input::KeyPress& key, EventContext& ctx)
{
    (void)ctx;
    const bool extend = key.modifiers.shift;
    const std::string_view character = key.key.text();
    // Ctrl shortcuts apply only without Alt. Both cases of each letter are accepted, so Shift or
    // Caps Lock do not disable them.
    if (key.modifiers.ctrl && !key.modifiers.alt) {
        if (character == "a" || character == "A") {
            anchor_ = 0;
            caret_ = text_.size();
            dirty_ = true;
            return true;
        }
        const auto [first, last] = selection();
        // Copy and cut act only on a non-empty selection. A cut erases and stores only after the
        // copy succeeded. A failed copy is logged and leaves the text alone, and either way the
        // key counts as handled.
        if (character == "c" || character == "x" || character == "C" || character == "X") {
            if (first != last) {
                if (auto copied
                    = text_selection::clipboard_copy(std::string_view(text_).substr(first, last - first));
                    !copied) {
                    logger()->warn("copy failed: {}", copied.error().message);
                } else if (character == "x" || character == "X") {
                    erase_selection();
                    store();
                }
            }
            return true;
        }
        if (character == "v" || character == "V") {
            // A paste goes through insert, so it replaces the selection and loses line breaks and
            // control characters just like typed text.
            if (auto pasted = text_selection::clipboard_paste()) {
                insert(*pasted);
            } else {
                logger()->warn("paste failed: {}", pasted.error().message);
            }
            return true;
        }
        // With Ctrl only the arrows keep their meaning; other shortcuts are not the field's.
        if (!key.key.is(input::NamedKey::ArrowLeft) && !key.key.is(input::NamedKey::ArrowRight)) {
            return false;
        }
    }
    if (key.key.is(input::NamedKey::Escape) && !key.modifiers.ctrl && !key.modifiers.alt) {
        // The field's: the frame loop takes the focus out of the field, and nothing behind
        // it (going back, closing a panel) acts on the same press.
        return true;
    }
    if (key.key.is(input::NamedKey::ArrowLeft)) {
        const auto [first, last] = selection();
        // With a selection and no Shift, Left collapses the selection to its start instead of
        // moving. Otherwise the caret steps back one UTF-8 character, extending the selection when
        // Shift is held.
        move_caret(first != last && !extend ? first : previous_boundary(text_, caret_), extend);
        return true;
    }
    if (key.key.is(input::NamedKey::ArrowRight)) {
        const auto [first, last] = selection();
        move_caret(first != last && !extend ? last : next_boundary(text_, caret_), extend);
        return true;
    }
    if (key.key.is(input::NamedKey::Home)) {
        move_caret(0, extend);
        return true;
    }
    if (key.key.is(input::NamedKey::End)) {
        move_caret(text_.size(), extend);
        return true;
    }
    if (key.key.is(input::NamedKey::Backspace) || key.key.is(input::NamedKey::Delete)) {
        if (!erase_selection()) {
            const bool back = key.key.is(input::NamedKey::Backspace);
            // Backspace removes the character before the caret and Delete the one after it. At the
            // start or end, from equals to, so nothing changes, but the key is still taken.
            const std::size_t from = back ? previous_boundary(text_, caret_) : caret_;
            const std::size_t to = back ? caret_ : next_boundary(text_, caret_);
            if (from == to) {
                return true;
            }
            text_.erase(from, to - from);
            caret_ = anchor_ = from;
        }
        dirty_ = true;
        reveal_caret_ = true;
        store();
        return true;
    }
    // Characters arrive as text events; their key presses stop here so that no other
    // widget acts on them while the field has focus.
    return (!character.empty() && !key.modifiers.alt) || key.key.is(input::NamedKey::Space);
}

// The selection is erased first, even when the cleaned text is empty. In that case store runs only
// if something was erased, for example when the input holds only control characters such as \x01.
void TextInput::insert(std::string_view typed)
{
    const std::string clean = single_line(typed);
    const bool erased = erase_selection();
    if (clean.empty()) {
        if (erased) {
            store();
        }
        return;
    }
    // The caret advances by the cleaned text's byte length and the anchor follows it, so nothing
    // stays selected after typing.
    text_.insert(caret_, clean);
    caret_ += clean.size();
    anchor_ = caret_;
    dirty_ = true;
    reveal_caret_ = true;
    store();
}

bool TextInput::erase_selection()
{
    const auto [first, last] = selection();
    if (first == last) {
        return false;
    }
    text_.erase(first, last - first);
    caret_ = anchor_ = first;
    dirty_ = true;
    return true;
}

// The target is clamped to the text's length. Without extend, the anchor follows the caret and the
// selection collapses. If neither end moves, the method returns early, so no redraw or scroll is
// requested.
void TextInput::move_caret(std::size_t to, bool extend)
{
    to = std::min(to, text_.size());
    const std::size_t anchor = extend ? anchor_ : to;
    if (to == caret_ && anchor == anchor_) {
        return;
    }
    caret_ = to;
    anchor_ = anchor;
    dirty_ = true;
    reveal_caret_ = true;
}

// publish_text answers whether it published and at which generation. Recording that generation
// keeps the next sync from taking the field's own write as an outside change.
void TextInput::store()
{
    if (cell_) {
        const auto [published, generation] = local_state::publish_text(cell_, text_);
        if (published) {
            seen_generation_ = generation;
        }
    } else if (buffer_) {
        buffer_->set(text_);
    }
}

std::optional<CursorShape> TextInput::cursor_shape(Point point) const
{
    if (!is_focusable()) {
        return std::nullopt;
    }
    // The bounds are half-open, so a point on the right or bottom edge is outside the field.
    if (point.x >= bounds_.x0 && point.x < bounds_.x1 && point.y >= bounds_.y0 && point.y < bounds_.y1) {
        return CursorShape::Text;
    }
    return std::nullopt;
}

void TextInput::set_focus(bool focused)
{
    if (focused == focused_) {
        return;
    }
    focused_ = focused;
    dirty_ = true;
    if (focused) {
        reveal_caret_ = true;
    } else {
        // Losing focus collapses the selection to the caret, drops any unfinished composition and
        // ends a drag in progress.
        anchor_ = caret_;
        preedit_.clear();
        preedit_cursor_ = 0;
        capture_ = false;
    }
}

std::optional<Rect> TextInput::ime_cursor_rect() const
{
    if (!focused_) {
        return std::nullopt;
    }
    return caret_rect_;
}

std::optional<AccessNode> TextInput::accessibility() const
{
    AccessNode node;
    // The accessible name is the label when one is set, otherwise the placeholder, which may be
    // empty.
    node.role = kind_ == TextInputKind::Search ? Role::SearchInput : Role::TextInput;
    node.name = label_ ? *label_ : placeholder_;
    node.value = text_;
    node.bounds = bounds_;
    node.focusable = is_focusable();
    node.focused = focused_;
    node.disabled = inactive_;
    return node;
}

} // namespace orvo_ui::widget
