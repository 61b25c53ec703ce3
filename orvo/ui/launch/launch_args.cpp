/*
 * Turns the arguments after the program path into a LaunchArgs: declared flags go into a set,
 * declared value options into a map, and the window-size option into a parsed WindowSize. parse
 * walks the arguments once, left to right, and stops at the first error.
 */
#include "orvo/ui/launch/launch_args.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>

namespace orvo_ui::launch {

namespace {

std::optional<WindowSize> parse_size(std::string_view text)
{
    // Splits at the first 'x', so "1280x800" gives 1280 by 800, while "1280x", "x800" or
    // "12a0x800" fail.
    const std::size_t x = text.find('x');
    if (x == std::string_view::npos) {
        return std::nullopt;
    }
    WindowSize size;
    const std::string_view w = text.substr(0, x);
    const std::string_view h = text.substr(x + 1);
    const auto [wp, we] = std::from_chars(w.data(), w.data() + w.size(), size.width);
    const auto [hp, he] = std::from_chars(h.data(), h.data() + h.size(), size.height);
    // Besides failed conversions, rejects leftover characters after either number and any side of
    // zero, below zero or above 16384.
    if (we != std::errc {} || he != std::errc {} || wp != w.data() + w.size() || hp != h.data() + h.size()
        || size.width <= 0 || size.height <= 0 || size.width > 16384 || size.height > 16384) {
        return std::nullopt;
    }
    return size;
}

} // namespace

std::expected<LaunchArgs, LaunchError> LaunchArgs::parse(std::span<const std::string> arguments,
    std::span<const std::string> flags, std::span<const std::string> options)
{
    LaunchArgs args;
    auto is_option = [&](std::string_view name) {
        return name == kWindowSizeOption || std::find(options.begin(), options.end(), name) != options.end();
    };
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& arg = arguments[i];
        // Flags match only exactly: "--narrow=1" is split below and then fails unless "--narrow"
        // is also declared as an option.
        if (std::find(flags.begin(), flags.end(), arg) != flags.end()) {
            args.flags_.insert(arg);
            continue;
        }
        std::string name = arg;
        std::optional<std::string> value;
        // Only arguments beginning with "--" split at '='; any other argument is taken whole as a
        // name.
        if (const std::size_t eq = arg.find('='); eq != std::string::npos && arg.starts_with("--")) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
        }
        if (!is_option(name)) {
            return std::unexpected(
                LaunchError {LaunchError::Kind::Arguments, fmt::format("unknown argument \"{}\"", arg)});
        }
        if (!value) {
            if (i + 1 >= arguments.size()) {
                return std::unexpected(
                    LaunchError {LaunchError::Kind::Arguments, fmt::format("{} needs a value", name)});
            }
            // Takes the next argument as the value, even when it begins with "--".
            value = arguments[++i];
        }
        if (name == kWindowSizeOption) {
            args.window_size_ = parse_size(*value);
            if (!args.window_size_) {
                return std::unexpected(LaunchError {LaunchError::Kind::Arguments,
                    fmt::format("{} takes WIDTHxHEIGHT, not \"{}\"", name, *value)});
            }
            continue;
        }
        // A repeated option keeps its last value.
        args.values_.insert_or_assign(name, *value);
    }
    return args;
}

std::optional<std::string> LaunchArgs::value(std::string_view option) const
{
    const auto found = values_.find(option);
    if (found == values_.end()) {
        return std::nullopt;
    }
    return found->second;
}

} // namespace orvo_ui::launch
