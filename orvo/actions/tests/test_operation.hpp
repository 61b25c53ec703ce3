/*
 * A test operation that writes one string into a "notes" map under the root, with an option to
 * refuse after writing, and a reader that fetches such a note back. apply() works inside a
 * transaction the caller supplies, so an error returned after the put lets tests check whether the
 * caller discards the whole transaction.
 */
#pragma once

#include "orvo/actions/document_operation.hpp"

#include <string>

namespace orvo::actions::testing {

// Puts `value` under `key` of a "notes" map (created when missing); with `fail_after_write`
// it writes and then refuses, so tests can see whether the write survives.
class NoteOperation final : public DocumentOperation {
public:
    NoteOperation(std::string key, std::string value, bool fail_after_write = false)
        : key_(std::move(key))
        , value_(std::move(value))
        , fail_after_write_(fail_after_write)
    { }

    void fmt(std::string& out) const override { out += "Note { key: " + key_ + " }"; }

    [[nodiscard]] std::expected<void, ActionError> apply(
        const orvo::automerge::Document& document, orvo::automerge::Transaction& transaction) const override
    {
        // A value under "notes" that is not a map is not reported; a fresh map is put over it.
        auto existing = document.get(orvo::automerge::ObjId::root(), "notes");
        orvo::automerge::ObjId notes;
        if (existing && existing->is_map()) {
            notes = existing->object().id;
        } else {
            auto created = transaction.put_object(
                orvo::automerge::ObjId::root(), "notes", orvo::automerge::ObjType::Map);
            if (!created)
                return std::unexpected(ActionError::automerge(created.error()));
            notes = *created;
        }
        auto put = transaction.put(notes, key_, orvo::automerge::ScalarValue(value_));
        if (!put)
            return std::unexpected(ActionError::automerge(put.error()));
        // The refusal comes only after the write is already in the transaction, so undoing it is
        // left to whoever applies the operation.
        if (fail_after_write_)
            return std::unexpected(ActionError::refused("notes are closed"));
        return {};
    }

    [[nodiscard]] bool kind_flag() const override { return false; }

    // Encodes as an externally tagged object: key "a" and value "b" give
    // {"Note":{"key":"a","value":"b"}}.
    [[nodiscard]] std::expected<orvo::json::Value, ActionError> to_json() const override
    {
        orvo::json::Value fields = orvo::json::Value::object();
        fields.push_member("key", orvo::json::Value(key_));
        fields.push_member("value", orvo::json::Value(value_));
        orvo::json::Value tagged = orvo::json::Value::object();
        tagged.push_member("Note", std::move(fields));
        return tagged;
    }

private:
    std::string key_;
    std::string value_;
    bool fail_after_write_;
};

// The text under "notes" / key, or empty.
inline std::string note(const orvo::automerge::Document& document, std::string_view key)
{
    auto notes = document.get(orvo::automerge::ObjId::root(), "notes");
    if (!notes || !notes->is_map())
        return {};
    auto value = document.get(notes->object().id, key);
    // A missing key and a non-string value both read as the empty string, so callers cannot tell
    // them from an empty note.
    if (!value || value->as_string() == nullptr)
        return {};
    return *value->as_string();
}

} // namespace orvo::actions::testing
