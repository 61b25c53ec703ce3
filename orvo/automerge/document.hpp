#pragma once

#include "orvo/automerge/model/error.hpp"
#include "orvo/automerge/model/types.hpp"
#include "orvo/automerge/model/value.hpp"
#include "orvo/automerge/transaction.hpp"

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvo::automerge {

namespace internal {
struct DocState;
}

// An Automerge document: a tree of maps, lists and text objects under a root map, with the
// full change history, saved and loaded in the Automerge binary format.
//
// Not thread-safe; one thread owns a document. Reads see the open transaction's edits.
class Document {
public:
    // An empty document with a random 16-byte actor id.
    [[nodiscard]] static Document create();
    // Loads document chunks, change chunks and compressed change chunks, concatenated.
    [[nodiscard]] static std::expected<Document, Error> load(std::span<const uint8_t> bytes);

    Document();
    ~Document();
    Document(Document&&) noexcept;
    Document& operator=(Document&&) noexcept;
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // The actor id used for changes committed from now on. Ignored while a transaction is open.
    void set_actor(ActorId actor);
    [[nodiscard]] const ActorId& actor() const;

    // The whole document as one document chunk.
    [[nodiscard]] std::vector<uint8_t> save() const;
    // The hashes of the changes that no other change depends on, sorted.
    [[nodiscard]] std::vector<ChangeHash> heads() const;
    // Every change of the history as a change chunk, in causal order.
    [[nodiscard]] std::vector<std::vector<uint8_t>> changes() const;
    // How many changes the history holds. Changes are only ever added, in causal order, so a
    // count taken earlier marks where the changes made since begin.
    [[nodiscard]] size_t change_count() const;
    // The change chunks from the `first`-th change on, concatenated in causal order: what
    // `apply_changes` of a copy that holds the first `first` changes needs to catch up.
    [[nodiscard]] std::vector<uint8_t> changes_since(size_t first) const;

    // Applies the changes of `other` that this document lacks.
    [[nodiscard]] std::expected<void, Error> merge(const Document& other);
    // Applies concatenated change chunks (or document chunks) in causal order.
    [[nodiscard]] std::expected<void, Error> apply_changes(std::span<const uint8_t> bytes);

    // Starts a transaction; at most one may be open at a time.
    [[nodiscard]] Transaction transaction();

    // The winning value under a map key: the concurrent value with the greatest op id.
    [[nodiscard]] std::optional<Value> get(ObjId obj, std::string_view key) const;
    // Every concurrent value under a map key, winner first, then by descending op id.
    [[nodiscard]] std::vector<Value> get_all(ObjId obj, std::string_view key) const;
    // The visible keys of a map, sorted bytewise (Automerge's key order).
    [[nodiscard]] std::vector<std::string> keys(ObjId obj) const;
    // The kind of an object, or nullopt when `obj` names no object.
    [[nodiscard]] std::optional<ObjType> object_type(ObjId obj) const;

    // Visible elements of a list or characters of a text object.
    [[nodiscard]] size_t length(ObjId obj) const;
    [[nodiscard]] std::optional<Value> get(ObjId obj, size_t index) const;
    [[nodiscard]] std::vector<Value> get_all(ObjId obj, size_t index) const;
    // The content of a text object.
    [[nodiscard]] std::string text(ObjId obj) const;

private:
    friend class Transaction;
    explicit Document(std::unique_ptr<internal::DocState> state);
    std::unique_ptr<internal::DocState> state_;
};

} // namespace orvo::automerge
