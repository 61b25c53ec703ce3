#pragma once

#include "orvo/ui/launch/launch_error.hpp"

#include <expected>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>

namespace orvo_ui::launch {

struct WindowSize {
    int width = 0;
    int height = 0;

    friend bool operator==(const WindowSize&, const WindowSize&) = default;
};

// The command line as a launch record declares it: boolean flags ("--narrow"), value
// options ("--route home" or "--route=home"), and the platform's own "--window-size",
// whose value WIDTHxHEIGHT asks for an explicit window size.
class LaunchArgs {
public:
    static constexpr std::string_view kWindowSizeOption = "--window-size";

    // `arguments` excludes the program path. An argument the record does not declare, an
    // option without a value, or a malformed window size is an error.
    [[nodiscard]] static std::expected<LaunchArgs, LaunchError> parse(std::span<const std::string> arguments,
        std::span<const std::string> flags, std::span<const std::string> options);

    bool has(std::string_view flag) const { return flags_.contains(std::string(flag)); }
    std::optional<std::string> value(std::string_view option) const;
    const std::optional<WindowSize>& window_size() const { return window_size_; }
    // True when no flag, option or window size was given.
    bool empty() const { return flags_.empty() && values_.empty() && !window_size_; }
    // True when a flag or option of the record was given; the window size only shapes the
    // window.
    bool picks_state() const { return !flags_.empty() || !values_.empty(); }

private:
    std::set<std::string> flags_;
    std::map<std::string, std::string, std::less<>> values_;
    std::optional<WindowSize> window_size_;
};

} // namespace orvo_ui::launch
