#pragma once

#include "orvo/automerge/model/error.hpp"
#include "orvo/automerge/model/types.hpp"
#include "orvo/automerge/model/value.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace orvo::automerge {

namespace internal {
struct DocState;
}

// Edits made between Document::transaction() and commit() become one change. Edits apply
// to the document at once (reads see them); rollback() or destroying an uncommitted
// transaction undoes them all. The transaction must not outlive its document.
class Transaction {
public:
    ~Transaction();
    Transaction(Transaction&&) noexcept;
    Transaction& operator=(Transaction&&) = delete;
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    [[nodiscard]] std::expected<void, Error> put(ObjId obj, std::string_view key, ScalarValue value);
    [[nodiscard]] std::expected<ObjId, Error> put_object(ObjId obj, std::string_view key, ObjType type);
    // Deleting a key that holds nothing does nothing.
    [[nodiscard]] std::expected<void, Error> delete_key(ObjId obj, std::string_view key);

    // List edits; `index` counts visible elements. Text objects take these too.
    [[nodiscard]] std::expected<void, Error> insert(ObjId list, size_t index, ScalarValue value);
    [[nodiscard]] std::expected<ObjId, Error> insert_object(ObjId list, size_t index, ObjType type);
    [[nodiscard]] std::expected<void, Error> put(ObjId list, size_t index, ScalarValue value);
    [[nodiscard]] std::expected<void, Error> delete_at(ObjId list, size_t index);
    // Deletes `delete_count` characters at `index`, then inserts `text` there (one element
    // per Unicode code point).
    [[nodiscard]] std::expected<void, Error> splice_text(
        ObjId text, size_t index, size_t delete_count, std::string_view text_to_insert);

    // Adds `by` to the counter under a map key.
    [[nodiscard]] std::expected<void, Error> increment(ObjId obj, std::string_view key, int64_t by);

    // Records the edits as one change and returns its hash; nothing to commit gives nullopt.
    // `time` is milliseconds since the Unix epoch.
    std::optional<ChangeHash> commit(std::optional<std::string> message = std::nullopt, int64_t time = 0);
    void rollback();

    // Operations made so far.
    [[nodiscard]] size_t pending_ops() const;

private:
    friend class Document;
    explicit Transaction(internal::DocState& state);

    internal::DocState* state_;
    bool active_ = true;
};

} // namespace orvo::automerge
