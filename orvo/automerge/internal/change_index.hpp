#pragma once

#include "orvo/automerge/model/types.hpp"

#include <bit>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace orvo::automerge::internal {

// The position of every change in the history, by hash: an open-addressing table (linear
// probing) holding the hashes themselves, one allocation for the whole history. Changes are
// only ever added. The hashes are SHA-256 digests, so their first bytes place them evenly.
class ChangeIndex {
public:
    [[nodiscard]] size_t size() const { return size_; }

    // Room for `count` entries in all without growing.
    void reserve(size_t count)
    {
        if (count * 4 > entries_.size() * 3) {
            rehash(std::bit_ceil(count * 4 / 3 + 1));
        }
    }

    // The position of the change, or nullptr.
    [[nodiscard]] const size_t* find(const ChangeHash& hash) const
    {
        if (size_ == 0) {
            return nullptr;
        }
        for (size_t i = home(hash);; i = (i + 1) & mask()) {
            const Entry& e = entries_[i];
            if (e.index == empty) {
                return nullptr;
            }
            if (e.hash == hash) {
                return &e.index;
            }
        }
    }
    [[nodiscard]] bool contains(const ChangeHash& hash) const { return find(hash) != nullptr; }
    // The position of a change that is known to be present.
    [[nodiscard]] size_t at(const ChangeHash& hash) const
    {
        const size_t* index = find(hash);
        if (index == nullptr) {
            throw std::out_of_range("no change with this hash");
        }
        return *index;
    }

    // Asks for the memory insert() or find() would look at first: the table is larger than
    // the cache, so inserting many hashes is a wait for memory unless that is asked ahead.
    void prefetch(const ChangeHash& hash) const
    {
        if (!entries_.empty()) {
            __builtin_prefetch(&entries_[home(hash)], 1);
        }
    }

    // Adds the hash; false, and nothing changed, when it is present already.
    bool insert(const ChangeHash& hash, size_t index)
    {
        if ((size_ + 1) * 4 > entries_.size() * 3) {
            rehash(entries_.empty() ? 16 : entries_.size() * 2);
        }
        size_t i = home(hash);
        for (; entries_[i].index != empty; i = (i + 1) & mask()) {
            if (entries_[i].hash == hash) {
                return false;
            }
        }
        entries_[i] = {hash, index};
        ++size_;
        return true;
    }

private:
    static constexpr size_t empty = SIZE_MAX;
    struct Entry {
        ChangeHash hash;
        size_t index = empty;
    };

    [[nodiscard]] size_t mask() const { return entries_.size() - 1; }
    [[nodiscard]] size_t home(const ChangeHash& hash) const
    {
        uint64_t h = 0;
        std::memcpy(&h, hash.bytes.data(), sizeof h);
        return static_cast<size_t>(h & mask());
    }

    void rehash(size_t capacity)
    {
        std::vector<Entry> old(capacity);
        old.swap(entries_);
        for (const Entry& e : old) {
            if (e.index != empty) {
                size_t i = home(e.hash);
                while (entries_[i].index != empty) {
                    i = (i + 1) & mask();
                }
                entries_[i] = e;
            }
        }
    }

    std::vector<Entry> entries_;
    size_t size_ = 0;
};

} // namespace orvo::automerge::internal
