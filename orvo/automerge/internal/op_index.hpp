#pragma once

#include "orvo/automerge/internal/op.hpp"

#include <bit>
#include <cstdint>
#include <vector>

namespace orvo::automerge::internal {

// Where each stored op sits in the op set, by op id. Ids of stored ops never have counter 0
// (that names the root), so a zero counter marks a free entry. An open-addressing table with
// linear probing: one allocation for the whole document instead of one per op.
class OpIndex {
public:
    [[nodiscard]] size_t size() const { return size_; }

    // Room for `count` entries in all without growing.
    void reserve(size_t count)
    {
        if (count * 2 > entries_.size()) {
            rehash(std::bit_ceil(count * 2));
        }
    }

    [[nodiscard]] const uint32_t* find(const OpId& id) const
    {
        if (size_ == 0 || id.counter == 0) {
            return nullptr;
        }
        for (size_t i = home(id);; i = (i + 1) & mask()) {
            const Entry& e = entries_[i];
            if (e.counter == id.counter && e.actor == id.actor) {
                return &e.index;
            }
            if (e.counter == 0) {
                return nullptr;
            }
        }
    }
    [[nodiscard]] bool contains(const OpId& id) const { return find(id) != nullptr; }

    // Adds the id (counter above 0); false, and nothing changed, when it is present already.
    bool insert(const OpId& id, uint32_t index)
    {
        if ((size_ + 1) * 2 > entries_.size()) {
            rehash(entries_.empty() ? 16 : entries_.size() * 2);
        }
        size_t i = home(id);
        for (; entries_[i].counter != 0; i = (i + 1) & mask()) {
            if (entries_[i].counter == id.counter && entries_[i].actor == id.actor) {
                return false;
            }
        }
        entries_[i] = {id.counter, id.actor, index};
        ++size_;
        return true;
    }

    void erase(const OpId& id)
    {
        if (size_ == 0 || id.counter == 0) {
            return;
        }
        size_t i = home(id);
        for (; entries_[i].counter != id.counter || entries_[i].actor != id.actor; i = (i + 1) & mask()) {
            if (entries_[i].counter == 0) {
                return;
            }
        }
        // Move later entries of the probe run back over the gap, so that no lookup stops early.
        for (size_t j = (i + 1) & mask(); entries_[j].counter != 0; j = (j + 1) & mask()) {
            size_t k = home({entries_[j].counter, entries_[j].actor});
            bool stays = i <= j ? (i < k && k <= j) : (i < k || k <= j);
            if (!stays) {
                entries_[i] = entries_[j];
                i = j;
            }
        }
        entries_[i] = {};
        --size_;
    }

private:
    struct Entry {
        uint64_t counter = 0;
        uint32_t actor = 0;
        uint32_t index = 0;
    };

    [[nodiscard]] size_t mask() const { return entries_.size() - 1; }
    [[nodiscard]] size_t home(const OpId& id) const
    {
        uint64_t h = (id.counter ^ (uint64_t {id.actor} << 40)) * 0x9e3779b97f4a7c15ULL;
        return static_cast<size_t>(h >> shift_);
    }

    void rehash(size_t capacity)
    {
        std::vector<Entry> old(capacity);
        old.swap(entries_);
        shift_ = 64 - std::countr_zero(capacity);
        for (const Entry& e : old) {
            if (e.counter != 0) {
                size_t i = home({e.counter, e.actor});
                while (entries_[i].counter != 0) {
                    i = (i + 1) & mask();
                }
                entries_[i] = e;
            }
        }
    }

    std::vector<Entry> entries_;
    size_t size_ = 0;
    int shift_ = 64;
};

} // namespace orvo::automerge::internal
