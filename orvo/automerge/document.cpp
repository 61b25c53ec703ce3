/*
 * Implements Document as a thin layer over DocState. Construction and loading give a random actor,
 * history accessors copy change bytes out of the state, and merge and apply_changes decode
 * incoming changes before DocState::apply_changes applies them. Both refuse while a transaction
 * has pending ops. Readers look an ObjId up as the op that created the object and return only
 * visible ops, so deleted or overwritten values are skipped.
 */
#include "orvo/automerge/document.hpp"

#include "orvo/automerge/internal/byte_io.hpp"
#include "orvo/automerge/internal/doc_state.hpp"
#include "orvo/base/try.hpp"

#include <sodium.h>

namespace orvo::automerge {

using internal::DocState;
using internal::OpId;

namespace {

ActorId random_actor()
{
    // randombytes_buf works even if sodium_init() could not set everything else up.
    if (sodium_init() < 0) {
        // Nothing to do: the random source initialises itself on first use.
    }
    // Sixteen bytes, the actor size that create() promises.
    ActorId actor(16);
    randombytes_buf(actor.data(), actor.size());
    return actor;
}

} // namespace

Document::Document()
    : state_(std::make_unique<DocState>())
{ }

Document::Document(std::unique_ptr<DocState> state)
    : state_(std::move(state))
{ }

Document::~Document() = default;
Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;

Document Document::create()
{
    Document doc;
    doc.set_actor(random_actor());
    return doc;
}

std::expected<Document, Error> Document::load(std::span<const uint8_t> bytes)
{
    ORVO_TRY(state, internal::load_chunks(bytes));
    auto doc = Document(std::make_unique<DocState>(std::move(*state)));
    // A loaded document does not take an actor from the loaded bytes; it commits under a new
    // random one.
    doc.set_actor(random_actor());
    return doc;
}

void Document::set_actor(ActorId actor)
{
    // While ops are pending the call has no effect and reports nothing.
    if (!state_->pending.empty()) {
        return;
    }
    state_->actor = std::move(actor);
}

const ActorId& Document::actor() const
{
    return state_->actor;
}

std::vector<uint8_t> Document::save() const
{
    return internal::save_document(*state_);
}

std::vector<ChangeHash> Document::heads() const
{
    return state_->heads;
}

std::vector<std::vector<uint8_t>> Document::changes() const
{
    std::vector<std::vector<uint8_t>> out;
    out.reserve(state_->changes.size());
    for (const auto& change : state_->changes) {
        out.push_back(change.bytes);
    }
    return out;
}

size_t Document::change_count() const
{
    return state_->changes.size();
}

// A `first` at or past change_count() yields an empty vector; with 5 changes, changes_since(3)
// concatenates changes 3 and 4.
std::vector<uint8_t> Document::changes_since(size_t first) const
{
    std::vector<uint8_t> out;
    for (size_t index = first; index < state_->changes.size(); ++index) {
        const auto& bytes = state_->changes[index].bytes;
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    return out;
}

std::expected<void, Error> Document::merge(const Document& other)
{
    if (!state_->pending.empty()) {
        return std::unexpected(Error {ErrorKind::InvalidOperation, "a transaction is open"});
    }
    std::vector<internal::Change> incoming;
    uint64_t limit = UINT64_MAX;
    for (const auto& change : other.state_->changes) {
        // Changes already held are skipped by hash, so merging the same document twice decodes
        // nothing the second time.
        if (state_->change_index.contains(change.hash)) {
            continue;
        }
        size_t consumed = 0;
        // Each stored change is one chunk, so the consumed count goes unused. Any parse or decode
        // failure returns before any incoming change is applied.
        ORVO_TRY(raw, internal::parse_chunk(change.bytes, consumed));
        ORVO_TRY(decoded, internal::decode_change(raw->contents, state_->ops.actors, limit));
        // The hash and bytes come from the source change rather than being recomputed.
        decoded->hash = change.hash;
        decoded->bytes = change.bytes;
        incoming.push_back(std::move(*decoded));
    }
    return state_->apply_changes(std::move(incoming));
}

std::expected<void, Error> Document::apply_changes(std::span<const uint8_t> bytes)
{
    if (!state_->pending.empty()) {
        return std::unexpected(Error {ErrorKind::InvalidOperation, "a transaction is open"});
    }
    // With no history yet, the bytes are loaded whole, which accepts document chunks too, and
    // replace the state; only this document's actor is kept.
    if (state_->changes.empty()) {
        // An empty document takes a document chunk as it is.
        ORVO_TRY(loaded, internal::load_chunks(bytes));
        loaded->actor = state_->actor;
        *state_ = std::move(*loaded);
        return {};
    }
    std::vector<internal::Change> incoming;
    ORVO_TRY(read, internal::read_chunks(bytes, *state_, incoming));
    return state_->apply_changes(std::move(incoming));
}

Transaction Document::transaction()
{
    return Transaction(*state_);
}

namespace {

OpId to_op(ObjId obj)
{
    // An object is named by the op that created it, so the same counter and actor pair identify
    // both.
    return OpId {obj.counter, obj.actor};
}

} // namespace

std::optional<Value> Document::get(ObjId obj, std::string_view key) const
{
    auto all = get_all(obj, key);
    if (all.empty()) {
        return std::nullopt;
    }
    // The first visible op is the winner, in the order get_all documents.
    return std::move(all.front());
}

std::vector<Value> Document::get_all(ObjId obj, std::string_view key) const
{
    std::vector<Value> out;
    const auto* object = state_->ops.object(to_op(obj));
    if (object == nullptr) {
        return out;
    }
    const auto* group = state_->ops.prop_ops(*object, key);
    if (group == nullptr) {
        return out;
    }
    for (uint32_t index : state_->ops.visible(*group)) {
        out.push_back(state_->ops.value_of(state_->ops.at(index)));
    }
    return out;
}

std::vector<std::string> Document::keys(ObjId obj) const
{
    std::vector<std::string> out;
    const auto* object = state_->ops.object(to_op(obj));
    if (object == nullptr) {
        return out;
    }
    // A key appears once if any of its ops is still visible; keys whose values are all deleted are
    // left out. Order follows object->props.
    for (const auto& [key, group] : object->props) {
        for (uint32_t index : group) {
            if (state_->ops.at(index).visible()) {
                out.push_back(key);
                break;
            }
        }
    }
    return out;
}

std::optional<ObjType> Document::object_type(ObjId obj) const
{
    const auto* object = state_->ops.object(to_op(obj));
    if (object == nullptr) {
        return std::nullopt;
    }
    return object->type;
}

size_t Document::length(ObjId obj) const
{
    const auto* object = state_->ops.object(to_op(obj));
    if (object == nullptr) {
        return 0;
    }
    size_t n = 0;
    for (const auto& element : object->elems) {
        // Only elements with a visible op count, so deleted list items and characters are not
        // counted.
        n += state_->ops.element_visible(element) ? 1 : 0;
    }
    return n;
}

std::optional<Value> Document::get(ObjId obj, size_t index) const
{
    auto all = get_all(obj, index);
    if (all.empty()) {
        return std::nullopt;
    }
    return std::move(all.front());
}

std::vector<Value> Document::get_all(ObjId obj, size_t index) const
{
    std::vector<Value> out;
    const auto* object = state_->ops.object(to_op(obj));
    if (object == nullptr) {
        return out;
    }
    // The index counts visible elements only: with elements [a, deleted, b], index 1 skips the
    // deleted one and yields b. An index past the end gives an empty vector.
    for (const auto& element : object->elems) {
        auto visible = state_->ops.visible(element.ops);
        if (visible.empty()) {
            continue;
        }
        if (index == 0) {
            for (uint32_t i : visible) {
                out.push_back(state_->ops.value_of(state_->ops.at(i)));
            }
            return out;
        }
        --index;
    }
    return out;
}

std::string Document::text(ObjId obj) const
{
    std::string out;
    const auto* object = state_->ops.object(to_op(obj));
    if (object == nullptr) {
        return out;
    }
    for (const auto& element : object->elems) {
        auto visible = state_->ops.visible(element.ops);
        if (visible.empty()) {
            continue;
        }
        // Only the winning op of each element is read, and its string counts only when that op is
        // a Set.
        const auto& op = state_->ops.at(visible.front()).op;
        if (const auto* s = std::get_if<std::string>(&op.value);
            s != nullptr && op.action == internal::Action::Set) {
            out += *s;
        } else {
            out += "\xef\xbf\xbc"; // U+FFFC stands in for a non-text element
        }
    }
    return out;
}

} // namespace orvo::automerge
