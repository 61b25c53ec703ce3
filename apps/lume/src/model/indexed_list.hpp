#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace model {

// The id a record is known by in an `IndexedList`: a record's `id` field, or a text itself
// (the ids of the queue, the likes and the subscription entries).
template<class T> std::string_view indexed_id(const T& record)
{
    return record.id;
}
inline std::string_view indexed_id(const std::string& text)
{
    return text;
}

// A list that keeps its order and finds an entry by id in constant time. Each id is held once:
// an entry whose id is already present is refused, so the first one added wins, as a scan from
// the front would find it. Entries are read through the const iterators, `items()` and `find`;
// they are changed only through `update` and `update_each`, which keep the index true even
// when a change touches the id. An insertion or removal in the middle moves the later entries
// without renumbering them at once: their positions are worked out again, in one pass, by the
// first lookup that needs one of them, so many insertions in a row cost what the entries' own
// moves cost. Owned by one thread, like the library that holds it.
template<class T> class IndexedList {
public:
    using value_type = T;
    using const_iterator = typename std::vector<T>::const_iterator;
    using iterator = const_iterator;

    IndexedList() = default;
    // Takes the entries in order; a later entry with an id already taken is dropped.
    IndexedList(std::vector<T> entries) { assign(std::move(entries)); }
    IndexedList(std::initializer_list<T> entries)
        : IndexedList(std::vector<T>(entries))
    { }
    IndexedList(const IndexedList&) = default;
    IndexedList(IndexedList&&) noexcept = default;
    // An assignment is a change like any other: the revision moves past both lists' own.
    IndexedList& operator=(const IndexedList& other)
    {
        if (this != &other) {
            auto const revision = std::max(revision_, other.revision_);
            items_ = other.items_;
            index_ = other.index_;
            stale_from_ = other.stale_from_;
            revision_ = revision + 1;
        }
        return *this;
    }
    IndexedList& operator=(IndexedList&& other) noexcept
    {
        if (this != &other) {
            auto const revision = std::max(revision_, other.revision_);
            items_ = std::move(other.items_);
            index_ = std::move(other.index_);
            stale_from_ = other.stale_from_;
            revision_ = revision + 1;
            other.clear();
        }
        return *this;
    }
    IndexedList& operator=(std::vector<T> entries)
    {
        assign(std::move(entries));
        return *this;
    }
    IndexedList& operator=(std::initializer_list<T> entries)
    {
        assign(std::vector<T>(entries));
        return *this;
    }
    ~IndexedList() = default;

    [[nodiscard]] const std::vector<T>& items() const { return items_; }
    [[nodiscard]] std::size_t size() const { return items_.size(); }
    [[nodiscard]] bool empty() const { return items_.empty(); }
    [[nodiscard]] const T* data() const { return items_.data(); }
    [[nodiscard]] const_iterator begin() const { return items_.begin(); }
    [[nodiscard]] const_iterator end() const { return items_.end(); }
    [[nodiscard]] const T& operator[](std::size_t index) const { return items_[index]; }
    [[nodiscard]] const T& at(std::size_t index) const { return items_.at(index); }
    [[nodiscard]] const T& front() const { return items_.front(); }
    [[nodiscard]] const T& back() const { return items_.back(); }

    // Grows on every change, so a reader can tell that the list may have changed since it last
    // looked. A copy starts at the revision of what it copies.
    [[nodiscard]] std::uint64_t revision() const { return revision_; }

    [[nodiscard]] bool contains(std::string_view id) const { return index_.contains(id); }
    [[nodiscard]] std::optional<std::size_t> index_of(std::string_view id) const
    {
        auto const found = index_.find(id);
        if (found == index_.end())
            return std::nullopt;
        return position(found);
    }
    // The entry with the id, or nullptr; valid until the next change of the list.
    [[nodiscard]] const T* find(std::string_view id) const
    {
        auto const found = index_.find(id);
        return found == index_.end() ? nullptr : &items_[position(found)];
    }

    // Appends the entry unless its id is already present; answers whether it was added.
    bool push_back(T entry)
    {
        std::string key(indexed_id(entry));
        if (index_.contains(key))
            return false;
        index_.emplace(std::move(key), items_.size());
        items_.push_back(std::move(entry));
        ++revision_;
        return true;
    }
    template<class... Args> bool emplace_back(Args&&... args)
    {
        return push_back(T(std::forward<Args>(args)...));
    }
    // Puts the entry at the position (at most the size) unless its id is already present;
    // answers whether it was added. Later entries move down.
    bool insert(std::size_t at, T entry)
    {
        std::string key(indexed_id(entry));
        if (index_.contains(key) || at > items_.size())
            return false;
        index_.emplace(std::move(key), at);
        items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(at), std::move(entry));
        stale_from_ = std::min(stale_from_, at);
        ++revision_;
        return true;
    }
    // Removes the entry with the id; answers whether there was one. Later entries move up.
    bool erase(std::string_view id)
    {
        auto const found = index_.find(id);
        if (found == index_.end())
            return false;
        std::size_t const at = position(found);
        index_.erase(found);
        items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(at));
        stale_from_ = std::min(stale_from_, at);
        ++revision_;
        return true;
    }
    void clear()
    {
        items_.clear();
        index_.clear();
        stale_from_ = kFresh;
        ++revision_;
    }
    void reserve(std::size_t count)
    {
        items_.reserve(count);
        index_.reserve(count);
    }

    // Changes the entry with the id in place; answers whether there was one. A change of the id
    // is taken into the index (when the new id is already taken, the changed entry goes).
    template<class Change> bool update(std::string_view id, Change&& change)
    {
        auto const found = index_.find(id);
        if (found == index_.end())
            return false;
        T& entry = items_[position(found)];
        std::string const before(id);
        std::invoke(std::forward<Change>(change), entry);
        ++revision_;
        if (indexed_id(entry) != before)
            reindex();
        return true;
    }
    // Changes the entry at the position (which must be within the list) in place, as `update`.
    template<class Change> void update_at(std::size_t index, Change&& change)
    {
        std::string const id(indexed_id(items_.at(index)));
        update(id, std::forward<Change>(change));
    }
    // Changes every entry in order; the index is built anew afterwards when a change touched an
    // id.
    template<class Change> void update_each(Change&& change)
    {
        renumber();
        for (auto& entry : items_)
            std::invoke(change, entry);
        ++revision_;
        for (std::size_t i = 0; i < items_.size(); ++i) {
            auto const found = index_.find(indexed_id(items_[i]));
            if (found == index_.end() || found->second != i) {
                reindex();
                return;
            }
        }
    }

    friend bool operator==(const IndexedList& a, const IndexedList& b) { return a.items_ == b.items_; }
    friend bool operator==(const IndexedList& a, const std::vector<T>& b) { return a.items_ == b; }

private:
    static constexpr std::size_t kFresh = static_cast<std::size_t>(-1);
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view> {}(text); }
    };

    void assign(std::vector<T> entries)
    {
        items_ = std::move(entries);
        ++revision_;
        reindex();
    }
    // Builds the index from the entries, dropping any entry whose id an earlier one holds.
    void reindex()
    {
        stale_from_ = kFresh;
        index_.clear();
        index_.reserve(items_.size());
        std::size_t kept = 0;
        for (std::size_t i = 0; i < items_.size(); ++i) {
            if (!index_.try_emplace(std::string(indexed_id(items_[i])), kept).second)
                continue;
            if (kept != i)
                items_[kept] = std::move(items_[i]);
            ++kept;
        }
        items_.resize(kept);
    }

    // The position of an indexed entry; the later positions are worked out again first when
    // an insertion or removal moved the entry.
    template<class Found> std::size_t position(Found found) const
    {
        if (found->second >= stale_from_)
            renumber();
        return found->second;
    }
    // Gives the entries from `stale_from_` on their positions again.
    void renumber() const
    {
        for (std::size_t i = stale_from_; i < items_.size(); ++i)
            index_.find(indexed_id(items_[i]))->second = i;
        stale_from_ = kFresh;
    }

    std::vector<T> items_;
    // An entry before `stale_from_` is at the position the index gives; one at or after it may
    // have moved (the first lookup that needs it renumbers).
    mutable std::unordered_map<std::string, std::size_t, Hash, std::equal_to<>> index_;
    mutable std::size_t stale_from_ = kFresh;
    std::uint64_t revision_ = 0;
};

} // namespace model
