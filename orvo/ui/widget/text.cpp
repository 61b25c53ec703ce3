#include "orvo/ui/widget/text.hpp"

#include "orvo/base/text.hpp"
#include "orvo/ui/widget/node_rect.hpp"

#include <algorithm>
#include <string>

namespace orvo_ui::widget {

namespace {

// The width of the longest word: the narrowest the text can be without breaking a word.
// The words are laid out together, one paragraph each: Pango shapes every paragraph on
// its own, so each line is as wide as the word alone, and one layout is made instead of
// one per word. A text of one word is its own unwrapped layout.
float min_content_width(text::TextRenderer& renderer, std::string_view text, const text::TextStyle& style)
{
    std::string words;
    words.reserve(text.size());
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find_first_of(" \n\t", start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        if (end > start) {
            if (!words.empty()) {
                words.push_back('\n');
            }
            words.append(text.substr(start, end - start));
        }
        start = end + 1;
    }
    return words.empty() ? 0.0f : renderer.measure(words, style).width;
}

} // namespace

Text::Text(std::string text, float size)
    : text_(std::move(text))
{
    style_.size = size;
}

Text Text::with_color(const color::Color& color) &&
{
    color_ = color;
    return std::move(*this);
}

Text Text::with_weight(text::FontWeight weight) &&
{
    style_.weight = weight;
    return std::move(*this);
}

Text Text::with_line_height(float line_height) &&
{
    style_.line_height = line_height;
    return std::move(*this);
}

Text Text::with_max_lines(int lines) &&
{
    // A clamped text (a title, a label, a row) reads as one run: a line break or a tab from
    // outside must not cut it short, nor an override reorder what is drawn after it.
    text_ = orvo::text::one_line(text_);
    style_.max_lines = lines;
    style_.overflow = text::Overflow::Ellipsis;
    return std::move(*this);
}

Text Text::with_id(std::string id) &&
{
    id_ = std::move(id);
    return std::move(*this);
}

std::optional<std::string_view> Text::id() const
{
    if (!id_) {
        return std::nullopt;
    }
    return std::string_view(*id_);
}

std::expected<layout::NodeId, layout::LayoutError> Text::build_layout(
    layout::LayoutTree& tree, widget::FrameContext& ctx)
{
    text::TextRenderer* renderer = &ctx.text;
    auto measure = [renderer, text = text_, style = style_](const layout::MeasureInput& in) {
        text::TextStyle s = style;
        if (in.known_width) {
            s.wrap_width = *in.known_width;
        } else if (in.available_width.is_definite()) {
            s.wrap_width = in.available_width.value;
        } else if (in.available_width.kind == layout::AvailableSpace::Kind::MinContent) {
            s.wrap_width = min_content_width(*renderer, text, style);
        }
        const text::TextSize size = renderer->measure(text, s);
        return layout::Size {in.known_width.value_or(size.width), size.height};
    };
    auto node = tree.new_leaf_with_measure(layout::Style {}, std::move(measure));
    if (node) {
        register_node(ctx, *node, *this);
    }
    return node;
}

void Text::apply_layout(const layout::LayoutTree& tree, layout::NodeId node, double x, double y)
{
    move_bounds(bounds_, dirty_, node_rect(tree, node, x, y));
}

void Text::draw(scene::Scene& scene, widget::FrameContext& ctx)
{
    if (text_.empty() || bounds_.width() <= 0.0) {
        return;
    }
    text::TextStyle style = style_;
    // Half a pixel of slack keeps a text measured unwrapped from wrapping on rounding.
    style.wrap_width = static_cast<float>(bounds_.width()) + 0.5f;
    scene.draw_text(text_, style, {bounds_.x0, bounds_.y0}, color_.value_or(ctx.theme.text_primary));
}

} // namespace orvo_ui::widget
