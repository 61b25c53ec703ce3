/*
 * Tracks where each named page part stands in one map keyed by the part's string, so any call on a
 * part never seen before reports it as unasked. The four setters each replace the part's whole
 * entry through `set`, so a part's failure words survive only while it stays failed.
 * `lose_loading` turns every part that is still loading into lost, and `wanted` then picks those
 * parts out again along with the failed ones.
 */
#include "model/page_parts.hpp"

#include <utility>

namespace model {

PartState PageParts::state(std::string_view part) const
{
    const auto found = parts_.find(part);
    return found == parts_.end() ? PartState::Unasked : found->second.state;
}

const std::string* PageParts::failure(std::string_view part) const
{
    const auto found = parts_.find(part);
    // A part can hold stale words only when it is not failed, and those are hidden here, so
    // callers get a pointer only for a part that is failed now.
    return found == parts_.end() || found->second.state != PartState::Failed ? nullptr
                                                                             : &found->second.failure;
}

bool PageParts::wanted(std::string_view part) const
{
    const PartState now = state(part);
    return now == PartState::Lost || now == PartState::Failed;
}

void PageParts::loading(std::string_view part)
{
    set(part, Entry {PartState::Loading, {}});
}

void PageParts::failed(std::string_view part, std::string why)
{
    set(part, Entry {PartState::Failed, std::move(why)});
}

void PageParts::done(std::string_view part)
{
    set(part, Entry {PartState::Done, {}});
}

void PageParts::lose(std::string_view part)
{
    set(part, Entry {PartState::Lost, {}});
}

void PageParts::lose_loading()
{
    // Only the state changes here; a loading entry's failure text was already cleared when
    // `loading` set it.
    for (auto& [part, entry] : parts_) {
        if (entry.state == PartState::Loading) {
            entry.state = PartState::Lost;
        }
    }
}

void PageParts::set(std::string_view part, Entry entry)
{
    // The transparent `std::less<>` lets `find` take the string_view directly, so a `std::string`
    // key is built only when a new part is inserted.
    if (const auto found = parts_.find(part); found != parts_.end()) {
        found->second = std::move(entry);
    } else {
        parts_.emplace(std::string(part), std::move(entry));
    }
}

} // namespace model
