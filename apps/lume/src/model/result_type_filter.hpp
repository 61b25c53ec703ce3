#pragma once

#include <cstdint>

namespace model {

// Which kinds of results the search page shows.
struct ResultTypeFilter {
    enum class Kind : std::uint8_t { Videos, Playlists, Channels };

    bool videos = true;
    bool playlists = true;
    bool channels = true;
    bool all = true;

    // Choosing a kind while "all" is set narrows to that kind; otherwise the kind flips, and
    // clearing the last selected kind selects everything again.
    void toggle(Kind kind);

    friend bool operator==(const ResultTypeFilter&, const ResultTypeFilter&) = default;
};

} // namespace model
