/*
 * Builds vector icons from a built-in table of path strings written on a 24-unit square grid.
 * glyph looks up an icon's entry, then runs a Parser separately over its stroke string and its
 * fill string, turning each into a scene::Path scaled and centred in the requested box. The result
 * carries a stroke width tied to the box size, so lines thicken as the icon grows.
 * icon_from_number and icon_name answer from the same table, so an icon without an entry has no
 * number mapping, the name "unknown" and empty paths.
 */
#include "orvo/ui/scene/glyph.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <numbers>

namespace orvo_ui::scene {

using icon::Icon;

namespace {

// Glyphs are drawn on a 24 by 24 grid in a small path language: M x y, L x y,
// C x1 y1 x2 y2 x y, Z, and O cx cy r for a circle.
struct GlyphSource {
    Icon icon;
    std::string_view name;
    // Traced and stroked; an empty string parses to an empty path, which the renderer skips.
    std::string_view stroke;
    // Traced and filled in the same colour as the stroke; empty when the icon is outline only.
    std::string_view fill;
};

// Each icon should appear once: find and icon_from_number return the first match, so a later
// duplicate would never be used.
constexpr std::array kGlyphs {
    GlyphSource {Icon::Person, "person", "O 12 8 4 M 4 21 C 4 16 8 14 12 14 C 16 14 20 16 20 21", ""},
    GlyphSource {Icon::Search, "search", "O 10.5 10.5 6.5 M 15.5 15.5 L 21 21", ""},
    GlyphSource {Icon::ChevronRight, "chevron-right", "M 9 5 L 16 12 L 9 19", ""},
    GlyphSource {Icon::Channel, "channel",
        "O 12 12 9.5 O 12 10 3 M 6.5 18.5 C 8 16 10 15 12 15 C 14 15 16 16 17.5 18.5", ""},
    GlyphSource {Icon::History, "history",
        "M 3.5 12 C 3.5 7 7.5 3.5 12 3.5 C 16.7 3.5 20.5 7.3 20.5 12 C 20.5 16.7 16.7 "
        "20.5 12 20.5 C 8.8 20.5 6 18.8 4.6 16 M 3.5 6 L 3.5 12 L 9 12 M 12 7.5 L 12 12 "
        "L 15 14",
        ""},
    GlyphSource {Icon::Playlist, "playlist", "M 3 6 L 15 6 M 3 11 L 15 11 M 3 16 L 10 16",
        "M 15 14 L 21 17.5 L 15 21 Z"},
    GlyphSource {Icon::Video, "video", "M 4 6 L 20 6 L 20 18 L 4 18 Z", "M 10 9 L 15 12 L 10 15 Z"},
    GlyphSource {Icon::Home, "home",
        "M 3.5 11 L 12 4 L 20.5 11 M 6 9.5 L 6 20 L 18 20 L 18 9.5 M 10 20 L 10 14 L 14 14 L 14 20", ""},
    GlyphSource {Icon::Trending, "trending", "M 3 17 L 9 11 L 13 15 L 21 7 M 15 7 L 21 7 L 21 13", ""},
    GlyphSource {Icon::Subscriptions, "subscriptions",
        "M 4 8 L 20 8 L 20 20 L 4 20 Z M 6 5 L 18 5 M 8 2.5 L 16 2.5", "M 10 11 L 15 14 L 10 17 Z"},
    GlyphSource {Icon::Queue, "queue",
        "M 3 6 L 17 6 M 3 11 L 17 11 M 3 16 L 11 16 M 18 13 L 18 21 M 14 17 L 22 17", ""},
    GlyphSource {Icon::Settings, "settings",
        "O 12 12 3 M 12 2.5 L 12 5 M 12 19 L 12 21.5 M 2.5 12 L 5 12 M 19 12 L 21.5 12 M 5.3 5.3 L 7 7 M 17 "
        "17 L 18.7 "
        "18.7 M 5.3 18.7 L 7 17 M 17 7 L 18.7 5.3 O 12 12 7",
        ""},
    GlyphSource {Icon::Menu, "menu", "M 4 6 L 20 6 M 4 12 L 20 12 M 4 18 L 20 18", ""},
    GlyphSource {Icon::Back, "back", "M 20 12 L 4 12 M 10 5 L 4 12 L 10 19", ""},
    GlyphSource {Icon::Verified, "verified", "M 8 12.5 L 11 15.5 L 16.5 9", "O 12 12 10"},
    GlyphSource {Icon::Info, "info", "O 12 12 9.5 M 12 11 L 12 17 M 12 7.5 L 12 7.6", ""},
    GlyphSource {Icon::ThumbsUp, "thumbs-up",
        "M 7 10 L 7 21 M 7 10 L 11 3 C 12.5 3 13.5 4 13 6 L 12.5 9 L 19 9 C 20.5 9 21 10.5 20.7 11.5 L 18.5 "
        "19.5 C 18.2 "
        "20.5 17.5 21 16.5 21 L 3 21 L 3 10 Z",
        ""},
    GlyphSource {Icon::ThumbsDown, "thumbs-down",
        "M 17 14 L 17 3 M 17 14 L 13 21 C 11.5 21 10.5 20 11 18 L 11.5 15 L 5 15 C 3.5 15 3 13.5 3.3 12.5 L "
        "5.5 4.5 C 5.8 "
        "3.5 6.5 3 7.5 3 L 21 3 L 21 14 Z",
        ""},
    GlyphSource {Icon::Share, "share",
        "O 18 5 2.5 O 6 12 2.5 O 18 19 2.5 M 8.2 10.8 L 15.8 6.2 M 8.2 13.2 L 15.8 17.8", ""},
    GlyphSource {Icon::Check, "check", "M 4 12.5 L 9.5 18 L 20 6", ""},
    GlyphSource {Icon::Play, "play", "", "M 7 4 L 20 12 L 7 20 Z"},
    GlyphSource {Icon::List, "list",
        "M 8 6 L 20 6 M 8 12 L 20 12 M 8 18 L 20 18 M 4 6 L 4.1 6 M 4 12 L 4.1 12 M 4 18 L 4.1 18", ""},
    GlyphSource {Icon::Clear, "clear",
        "M 4 7 L 20 7 M 9 7 L 9 4 L 15 4 L 15 7 M 6 7 L 7 20 L 17 20 L 18 7 M 10 11 L 10 16 M "
        "14 11 L 14 16",
        ""},
    GlyphSource {Icon::Device, "device", "M 3 5 L 21 5 L 21 16 L 3 16 Z M 8 20 L 16 20 M 12 16 L 12 20", ""},
    GlyphSource {Icon::Key, "key", "O 8 14 4.5 M 11.2 10.8 L 20 2 M 16 6 L 19 9 M 18 4 L 21 7", ""},
    GlyphSource {Icon::Heart, "heart", "",
        "M 12 20.5 L 4.2 12.9 C 1.8 10.5 2.2 6.6 5 5 C 7.4 3.6 10.3 4.4 12 6.6 C 13.7 4.4 16.6 3.6 19 5 C "
        "21.8 6.6 22.2 10.5 "
        "19.8 12.9 Z"},
    GlyphSource {Icon::Skip, "skip", "M 19 5 L 19 19", "M 5 5 L 15 12 L 5 19 Z"},
    GlyphSource {Icon::Brand, "brand", "", "M 8 5 L 19 12 L 8 19 Z"},
    GlyphSource {Icon::Close, "close", "M 6 6 L 18 18 M 18 6 L 6 18", ""},
    GlyphSource {
        Icon::Warning, "warning", "M 12 3.5 L 21.5 20 L 2.5 20 Z M 12 9.5 L 12 14 M 12 16.8 L 12 16.9", ""},
};

// Linear scan of the table; nullptr for an icon with no entry.
const GlyphSource* find(Icon icon)
{
    for (const GlyphSource& g : kGlyphs) {
        if (g.icon == icon) {
            return &g;
        }
    }
    return nullptr;
}

class Parser {
public:
    // The 24-unit grid is scaled by the shorter side and centred on the longer one. For a 48x32
    // box, scale is 32/24 ≈ 1.333, ox is x0 + 8 and oy is y0, so grid point (9, 5) lands at (x0 +
    // 20, y0 + 6.67).
    Parser(std::string_view text, const Rect& box)
        : text_(text)
        , scale_(std::min(box.width(), box.height()) / 24.0)
        , ox_(box.x0 + (box.width() - 24.0 * scale_) / 2.0)
        , oy_(box.y0 + (box.height() - 24.0 * scale_) / 2.0)
    { }

    // Reads one command letter at a time until the text ends; skip_space returning false is the
    // only normal exit.
    scene::Path parse()
    {
        scene::Path path;
        while (skip_space()) {
            // Advances past the letter before its operands are read.
            const char command = text_[at_++];
            switch (command) {
            case 'M': {
                const auto [x, y] = point();
                path.move_to(x, y);
                break;
            }
            case 'L': {
                const auto [x, y] = point();
                path.line_to(x, y);
                break;
            }
            case 'C': {
                const auto [x1, y1] = point();
                const auto [x2, y2] = point();
                const auto [x, y] = point();
                path.curve_to(x1, y1, x2, y2, x, y);
                break;
            }
            // The centre is already mapped by point(), so only the radius still needs scaling.
            case 'O': {
                const auto [cx, cy] = point();
                const double r = number() * scale_;
                // Starting the subpath at the arc's angle-0 point keeps cairo_arc from joining the
                // circle to the previous point with a line.
                path.move_to(cx + r, cy);
                path.arc(cx, cy, r, 0.0, 2.0 * std::numbers::pi);
                path.close();
                break;
            }
            case 'Z':
                path.close();
                break;
            // Any other character, including a number left unread by a malformed operand, ends the
            // parse and keeps the path built so far.
            default:
                return path;
            }
        }
        return path;
    }

private:
    bool skip_space()
    {
        while (at_ < text_.size() && text_[at_] == ' ') {
            ++at_;
        }
        return at_ < text_.size();
    }
    // On a parse failure, from_chars leaves value untouched, so a bad operand reads as 0 and at_
    // stays on the offending character.
    double number()
    {
        skip_space();
        double value = 0.0;
        // from_chars stops at the first character that is not part of the number, normally the
        // following space. It accepts a leading '-' but not '+'.
        const auto [end, ec] = std::from_chars(text_.data() + at_, text_.data() + text_.size(), value);
        if (ec == std::errc()) {
            at_ = static_cast<std::size_t>(end - text_.data());
        }
        return value;
    }
    std::pair<double, double> point()
    {
        const double x = number();
        const double y = number();
        // Maps grid units into the box with the scale and offsets computed in the constructor.
        return {ox_ + x * scale_, oy_ + y * scale_};
    }

    std::string_view text_;
    std::size_t at_ = 0;
    double scale_;
    double ox_;
    double oy_;
};

} // namespace

// Only icons present in the table map back from their number; any other value gives nullopt, even
// if it matches an enumerator.
std::optional<Icon> icon_from_number(std::uint16_t number)
{
    for (const GlyphSource& g : kGlyphs) {
        if (static_cast<std::uint16_t>(g.icon) == number) {
            return g.icon;
        }
    }
    return std::nullopt;
}

std::string_view icon_name(Icon icon)
{
    const GlyphSource* source = find(icon);
    // Icons missing from the table are named "unknown" instead of failing.
    return source ? source->name : std::string_view("unknown");
}

Glyph glyph(Icon icon, const Rect& box)
{
    Glyph result;
    // Equal to twice the parser's scale, so strokes are 2 grid units wide: a 24x24 box gives
    // 2-pixel lines, a 48x32 box about 2.67.
    result.stroke_width = std::min(box.width(), box.height()) / 12.0;
    if (const GlyphSource* source = find(icon)) {
        // Stroke and fill each get a fresh Parser because each Parser keeps its own read position.
        result.stroke = Parser(source->stroke, box).parse();
        result.fill = Parser(source->fill, box).parse();
    }
    return result;
}

} // namespace orvo_ui::scene
