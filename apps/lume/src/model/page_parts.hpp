#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace model {

// Where one part of a page stands.
enum class PartState : std::uint8_t {
    Unasked, // never asked in this run (its page's opener asks for it)
    Loading, // a request that brings it is out
    Lost, // its request was stopped before it came (its page was left): asked again on return
    Failed, // its request ended with a failure, whose words are kept
    Done, // it came
};

// The state of each part of the pages, by the part: "video:{id}" (a video's details),
// "related:{id}", "comments:{id}", "channel:{id}" (a creator and their uploads) and
// "playlist:{id}". A page shows a part that is not done as loading or failed, never as
// empty, and a page shown again asks for every part of it that is lost or failed.
class PageParts {
public:
    [[nodiscard]] PartState state(std::string_view part) const;
    // Why the part could not be loaded, in words a user reads; none unless it failed.
    [[nodiscard]] const std::string* failure(std::string_view part) const;
    // Whether the part is lost or failed: showing its page again asks for it.
    [[nodiscard]] bool wanted(std::string_view part) const;

    void loading(std::string_view part);
    void failed(std::string_view part, std::string why);
    void done(std::string_view part);
    // The part's request ended without it, or was stopped: its page asks again when shown.
    void lose(std::string_view part);
    // Every part still loading is lost: its request was stopped.
    void lose_loading();

private:
    struct Entry {
        PartState state = PartState::Unasked;
        std::string failure;
    };
    void set(std::string_view part, Entry entry);

    std::map<std::string, Entry, std::less<>> parts_;
};

} // namespace model
