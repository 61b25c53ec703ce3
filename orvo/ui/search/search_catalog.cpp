/*
 * Indexes search records in memory and answers ranked, paged queries over them. A record's text is
 * normalised into whole-word tokens, kept in an ordered map, and three-byte grams, kept in a hash
 * map. Each maps to a sorted list of slot indices into `entries_`. `update` and `remove` rebuild a
 * slot's postings under the write lock and bump `generation_`. Queries normalise first, then take
 * the read lock, and `matches` gathers candidates per query word, intersects them, checks each
 * against the entry's text and scores it. `query_page` then slices the ranked list at a cursor or
 * start index.
 */
#include "orvo/ui/search/search_catalog.hpp"

#include "orvo/actions/action_address.hpp"
#include "orvo/base/text.hpp"

#include <algorithm>
#include <iterator>
#include <mutex>
#include <set>
#include <tuple>

namespace orvo_ui::search {

namespace {

constexpr std::size_t kGram = 3;

bool is_word_byte(char c)
{
    // Upper-case ASCII is not a word byte here, so the text must be lower-cased before this test.
    const auto byte = static_cast<unsigned char>(c);
    // Bytes of multi-byte sequences belong to words: letters beyond ASCII stay searchable.
    return byte >= 0x80 || (byte >= '0' && byte <= '9') || (byte >= 'a' && byte <= 'z');
}

std::vector<std::string_view> words(std::string_view normalized)
{
    std::vector<std::string_view> out;
    std::size_t pos = 0;
    while (pos < normalized.size()) {
        // When no space follows, `find` gives npos and the word runs to the end.
        const std::size_t end = std::min(normalized.find(' ', pos), normalized.size());
        if (end > pos) {
            out.push_back(normalized.substr(pos, end - pos));
        }
        pos = end + 1;
    }
    return out;
}

void insert_sorted(std::vector<std::uint32_t>& list, std::uint32_t slot)
{
    // Keeps the list sorted and free of duplicates, so a slot already present is not added again.
    const auto at = std::lower_bound(list.begin(), list.end(), slot);
    if (at == list.end() || *at != slot) {
        list.insert(at, slot);
    }
}

template<class Postings> void erase_sorted(Postings& postings, const std::string& key, std::uint32_t slot)
{
    const auto found = postings.find(key);
    if (found == postings.end()) {
        return;
    }
    auto& list = found->second;
    const auto at = std::lower_bound(list.begin(), list.end(), slot);
    if (at != list.end() && *at == slot) {
        list.erase(at);
    }
    // Empty lists are dropped, so the posting maps hold only keys with postings, which is what
    // `stats` counts.
    if (list.empty()) {
        postings.erase(found);
    }
}

// The entries in both sorted lists.
std::vector<std::uint32_t> intersect(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b)
{
    std::vector<std::uint32_t> out;
    out.reserve(std::min(a.size(), b.size()));
    std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
    return out;
}

bool starts_word_at(std::string_view text, std::size_t pos)
{
    return pos == 0 || text[pos - 1] == ' ';
}

bool ends_word_at(std::string_view text, std::size_t end)
{
    return end == text.size() || text[end] == ' ';
}

} // namespace

std::string SearchResult::action_address() const
{
    return orvo::actions::ActionAddress {resource, action}.encode();
}

std::string normalize_search_text(std::string_view text)
{
    // Punctuation, spaces and ASCII bytes that are neither digits nor lower-case letters only mark
    // a gap. For example, "Hello,  World!" becomes "hello world": the comma and spaces put one
    // space before 'w'. The trailing '!' adds nothing, and a leading gap adds nothing because
    // `out` is still empty.
    const std::string lowered = orvo::text::to_lower(text);
    std::string out;
    out.reserve(lowered.size());
    bool space = false;
    for (const char c : lowered) {
        if (is_word_byte(c)) {
            if (space && !out.empty()) {
                out.push_back(' ');
            }
            space = false;
            out.push_back(c);
        } else {
            space = true;
        }
    }
    return out;
}

std::vector<std::string> index_tokens(std::string_view normalized)
{
    std::vector<std::string> out;
    std::set<std::string_view> seen;
    for (const std::string_view word : words(normalized)) {
        // The views point into `normalized`, which outlives the set.
        if (seen.insert(word).second) {
            out.emplace_back(word);
        }
    }
    return out;
}

std::vector<std::string> index_grams(std::string_view normalized)
{
    std::set<std::string_view> seen;
    std::vector<std::string> out;
    for (const std::string_view word : words(normalized)) {
        // "video" gives "vid", "ide" and "deo". A word of one or two bytes gives none.
        for (std::size_t i = 0; i + kGram <= word.size(); ++i) {
            if (seen.insert(word.substr(i, kGram)).second) {
                out.emplace_back(word.substr(i, kGram));
            }
        }
    }
    return out;
}

SearchCatalog::SearchCatalog(std::string provider)
    : provider_(std::move(provider))
{ }

void SearchCatalog::add_postings(std::uint32_t slot)
{
    // Uses the entry's stored tokens and grams. `remove_postings` must run on the same lists
    // before they are replaced, as `update` does.
    const Entry& entry = entries_[slot];
    for (const std::string& token : entry.tokens) {
        insert_sorted(tokens_[token], slot);
    }
    for (const std::string& gram : entry.grams) {
        insert_sorted(grams_[gram], slot);
    }
}

void SearchCatalog::remove_postings(std::uint32_t slot)
{
    const Entry& entry = entries_[slot];
    for (const std::string& token : entry.tokens) {
        erase_sorted(tokens_, token, slot);
    }
    for (const std::string& gram : entry.grams) {
        erase_sorted(grams_, gram, slot);
    }
}

bool SearchCatalog::update(SearchResult record)
{
    // Normalising and gram extraction happen before the write lock is taken, so the lock is held
    // only for the map changes.
    std::string key = record.action_address();
    std::string normalized = normalize_search_text(record.text);
    auto tokens = index_tokens(normalized);
    auto grams = index_grams(normalized);

    const std::unique_lock lock(mutex_);
    if (const auto found = slots_.find(key); found != slots_.end()) {
        Entry& entry = entries_[found->second];
        // An identical record leaves `generation_` alone, so open cursors stay current.
        if (entry.record == record) {
            return false;
        }
        // A replaced record keeps its slot and its `order`, so it keeps its place among equal
        // scores. Removing and adding it again gives it a new, later order.
        remove_postings(found->second);
        entry.record = std::move(record);
        entry.normalized = std::move(normalized);
        entry.tokens = std::move(tokens);
        entry.grams = std::move(grams);
        add_postings(found->second);
        ++generation_;
        return true;
    }
    std::uint32_t slot = 0;
    // Freed slots are reused first, so `entries_` grows only when none is free.
    if (!free_slots_.empty()) {
        slot = free_slots_.back();
        free_slots_.pop_back();
    } else {
        slot = static_cast<std::uint32_t>(entries_.size());
        entries_.emplace_back();
    }
    entries_[slot] = Entry {
        std::move(record), std::move(normalized), std::move(tokens), std::move(grams), next_order_++, true};
    slots_.emplace(std::move(key), slot);
    add_postings(slot);
    ++generation_;
    return true;
}

bool SearchCatalog::remove(std::string_view action_address)
{
    const std::unique_lock lock(mutex_);
    const auto found = slots_.find(std::string(action_address));
    if (found == slots_.end()) {
        return false;
    }
    const std::uint32_t slot = found->second;
    remove_postings(slot);
    // Resetting the entry releases its strings and marks the slot not live.
    entries_[slot] = Entry {};
    free_slots_.push_back(slot);
    slots_.erase(found);
    ++generation_;
    return true;
}

// Caller holds the read lock.
std::vector<std::uint32_t> SearchCatalog::candidates(std::string_view word) const
{
    std::vector<std::uint32_t> out;
    // The gram lists give a superset of the matches, since the grams may come from different
    // places or words. `matches` checks each candidate against the text.
    if (word.size() >= kGram) {
        // A long word lies inside one indexed word, so every one of its grams is indexed
        // for the entry: intersect the gram lists, shortest first.
        std::vector<const std::vector<std::uint32_t>*> lists;
        for (std::size_t i = 0; i + kGram <= word.size(); ++i) {
            const auto found = grams_.find(std::string(word.substr(i, kGram)));
            if (found == grams_.end()) {
                // A gram that no entry has means no entry can hold the word.
                return {};
            }
            lists.push_back(&found->second);
        }
        // Starting with the shortest list keeps every intermediate intersection small.
        std::sort(
            lists.begin(), lists.end(), [](const auto* a, const auto* b) { return a->size() < b->size(); });
        out = *lists.front();
        for (std::size_t i = 1; i < lists.size() && !out.empty(); ++i) {
            out = intersect(out, *lists[i]);
        }
        return out;
    }
    // A short word matches at the start of a word: every token it starts.
    for (auto it = tokens_.lower_bound(word); it != tokens_.end() && it->first.starts_with(word); ++it) {
        out.insert(out.end(), it->second.begin(), it->second.end());
    }
    // One entry can appear under several tokens that share the prefix, so duplicates are removed.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// Caller holds the read lock.
std::vector<std::uint32_t> SearchCatalog::matches(
    std::string_view normalized_query, std::size_t limit, std::size_t& total) const
{
    total = 0;
    const auto query_words = words(normalized_query);
    if (query_words.empty()) {
        return {};
    }
    // Candidates: the entries every word can match, rarest word first.
    std::vector<std::vector<std::uint32_t>> per_word;
    for (const std::string_view word : query_words) {
        per_word.push_back(candidates(word));
        if (per_word.back().empty()) {
            return {};
        }
    }
    std::sort(
        per_word.begin(), per_word.end(), [](const auto& a, const auto& b) { return a.size() < b.size(); });
    // The rarest word's list comes first, so the intersections shrink fastest.
    std::vector<std::uint32_t> found = std::move(per_word.front());
    for (std::size_t i = 1; i < per_word.size() && !found.empty(); ++i) {
        found = intersect(found, per_word[i]);
    }

    struct Scored {
        int whole;
        int starts;
        std::uint64_t order;
        std::uint32_t slot;
    };
    std::vector<Scored> scored;
    scored.reserve(found.size());
    for (const std::uint32_t slot : found) {
        const Entry& entry = entries_[slot];
        const std::string_view text = entry.normalized;
        int whole = 0;
        int starts = 0;
        bool all = true;
        for (const std::string_view word : query_words) {
            bool found_word = false;
            bool at_start = false;
            bool exact = false;
            // Scans every occurrence, because a later one may start or fill a whole word. Once an
            // exact match is found nothing can improve, so the scan stops.
            for (std::size_t pos = text.find(word); pos != std::string_view::npos;
                 pos = text.find(word, pos + 1)) {
                const bool start = starts_word_at(text, pos);
                if (word.size() < kGram && !start) {
                    continue; // short words match only at the start of a word
                }
                found_word = true;
                at_start = at_start || start;
                exact = exact || (start && ends_word_at(text, pos + word.size()));
                if (exact) {
                    break;
                }
            }
            // This check rejects gram candidates whose grams never occur together as the word.
            if (!found_word) {
                all = false;
                break;
            }
            // The query word "vid" against "video clip" scores starts 1 and whole 0. Against "my
            // vid" it scores whole 1 and starts 1.
            whole += exact ? 1 : 0;
            starts += at_start ? 1 : 0;
        }
        if (all) {
            scored.push_back(Scored {whole, starts, entry.order, slot});
        }
    }
    total = scored.size();
    // Orders are unique, so this is a strict total order and only the wanted head is sorted.
    const auto better = [](const Scored& a, const Scored& b) {
        // Higher `whole` first, then higher `starts`, then lower `order`. The operands are swapped
        // so that greater scores sort first. Because the order is total, the first k results are
        // the same for any limit of at least k, which keeps cursor offsets consistent across pages
        // queried with the same limit.
        return std::tie(b.whole, b.starts, a.order) < std::tie(a.whole, a.starts, b.order);
    };
    // A limit of 0 returns nothing, but `total` still counts every match.
    const std::size_t head = std::min(limit, scored.size());
    std::partial_sort(
        scored.begin(), scored.begin() + static_cast<std::ptrdiff_t>(head), scored.end(), better);
    std::vector<std::uint32_t> out;
    out.reserve(head);
    for (std::size_t i = 0; i < head; ++i) {
        out.push_back(scored[i].slot);
    }
    return out;
}

std::vector<SearchResult> SearchCatalog::query(std::string_view text, std::size_t limit) const
{
    // Runs as a single page of `limit` results, starting at 0 with no cursor.
    return query_page(text, std::nullopt, 0, limit, limit).results;
}

SearchPage SearchCatalog::query_page(std::string_view text, std::optional<SearchCursor> cursor,
    std::size_t start, std::size_t page_size, std::size_t limit) const
{
    const std::string normalized = normalize_search_text(text);
    const std::shared_lock lock(mutex_);
    SearchPage page;
    const auto found = matches(normalized, limit, page.total);
    const std::size_t end = found.size();
    std::size_t from = start;
    // A stale cursor falls back to `start`, because its offset indexes a list that may have
    // changed.
    if (cursor && cursor->generation == generation_) {
        from = cursor->offset;
    }
    from = std::min(from, end);
    // Compares against the remaining count so that `from + page_size` cannot overflow when
    // `page_size` is huge. With end 10, from 4 and page_size 3, `to` is 7 and the next cursor's
    // offset is 7.
    const std::size_t to = page_size >= end - from ? end : from + page_size;
    page.results.reserve(to - from);
    for (std::size_t i = from; i < to; ++i) {
        page.results.push_back(entries_[found[i]].record);
    }
    if (to < end) {
        page.next = SearchCursor {generation_, to};
    }
    return page;
}

SearchStats SearchCatalog::stats() const
{
    const std::shared_lock lock(mutex_);
    SearchStats stats;
    // Counts live records through `slots_`, since `entries_` also holds freed slots.
    stats.records = slots_.size();
    stats.tokens = tokens_.size();
    stats.grams = grams_.size();
    for (const auto& [key, list] : tokens_) {
        stats.postings += list.size();
    }
    for (const auto& [key, list] : grams_) {
        stats.postings += list.size();
    }
    stats.generation = generation_;
    return stats;
}

bool SearchCatalog::cursor_is_current(const SearchCursor& cursor) const
{
    const std::shared_lock lock(mutex_);
    return cursor.generation == generation_;
}

} // namespace orvo_ui::search
