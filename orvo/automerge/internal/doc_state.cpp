/*
 * Keeps a document's change history beside its op set and turns byte input into changes applied in
 * causal order. read_chunks splits the input into chunks, checks each checksum, decodes change
 * chunks (inflating compressed ones) into a list of incoming changes, and loads the first document
 * chunk straight into the state when the state is still empty. apply_changes then orders the
 * incoming changes after their dependencies and hands each to apply_change, which checks the
 * actor's sequence number, applies the ops with undo on failure, and calls record to index the
 * change and update heads, sequence numbers and max op. load_chunks runs this whole path on a
 * fresh state.
 */
#include "orvo/automerge/internal/doc_state.hpp"

#include "orvo/automerge/internal/byte_io.hpp"
#include "orvo/base/try.hpp"

#include <algorithm>
#include <deque>

#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
// Defined only by the libFuzzer programs; the tests built alongside them leave it null.
extern "C" __attribute__((weak)) int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
#endif

namespace orvo::automerge::internal {

namespace {

bool checksum_matches(const std::array<uint8_t, 4>& checksum, const ChangeHash& hash)
{
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
    // A fuzzer skips the check to reach the decoders behind the checksum.
    if (&LLVMFuzzerTestOneInput != nullptr) {
        return true;
    }
#endif
    // Only the first four bytes of the hash are compared against the four checksum bytes.
    return std::equal(checksum.begin(), checksum.end(), hash.bytes.begin());
}

} // namespace

bool DocState::record(Change change)
{
    // The hash index is the only duplicate guard: when the hash is already present, the function
    // returns before anything else changes. The new change's position is changes.size(), which is
    // where push_back puts it below.
    if (!change_index.insert(change.hash, changes.size())) {
        return false;
    }
    // Each dependency stops being a head. A dependency that is not a head is skipped. The binary
    // search relies on heads staying sorted.
    for (const auto& dep : change.deps) {
        auto it = std::lower_bound(heads.begin(), heads.end(), dep);
        if (it != heads.end() && *it == dep) {
            heads.erase(it);
        }
    }
    // The new change becomes a head at its sorted place, e.g. heads {A, C} plus hash B gives {A,
    // B, C}.
    heads.insert(std::lower_bound(heads.begin(), heads.end(), change.hash), change.hash);
    // Actors with no change yet get 0, so the next expected sequence number for them is 1.
    if (last_seq.size() <= change.actor) {
        last_seq.resize(change.actor + 1, 0);
    }
    // This is overwritten rather than maxed, because apply_change has already required seq to be
    // last + 1.
    last_seq[change.actor] = change.seq;
    // A change without ops leaves max_op as it is.
    if (change.op_count != 0) {
        max_op = std::max(max_op, change.max_op());
    }
    // The op set holds the ops now.
    std::vector<ChangeOp>().swap(change.ops);
    changes.push_back(std::move(change));
    return true;
}

std::expected<void, Error> DocState::apply_change(Change change)
{
    // An actor must start at 1 and then count up by one, e.g. last_seq[actor] = 3 requires seq 4.
    uint64_t expected_seq = change.actor < last_seq.size() ? last_seq[change.actor] + 1 : 1;
    if (change.seq != expected_seq) {
        return std::unexpected(
            format_error("change sequence number does not follow its actor's last change"));
    }
    // Op i gets counter start_op + i. With start_op = 2^64 - 1 and two ops, the last counter wraps
    // to 0, which is below start_op, so the change is refused before any op is applied.
    if (!change.ops.empty() && change.start_op + change.ops.size() - 1 < change.start_op) {
        return std::unexpected(format_error("change operation counter overflows"));
    }
    for (size_t i = 0; i < change.ops.size(); ++i) {
        OpId id {change.start_op + i, change.actor};
        auto applied = ops.apply(id, change.ops[i]);
        if (!applied) {
            // On failure, ops i-1 down to 0 are undone newest first, so the already applied part
            // of this change is taken back out of the op set.
            for (size_t k = i; k > 0; --k) {
                ops.undo({change.start_op + k - 1, change.actor}, change.ops[k - 1]);
            }
            return std::unexpected(applied.error());
        }
    }
    // The change is recorded only after all its ops were applied. record also moves the ops out of
    // the change.
    static_cast<void>(record(std::move(change)));
    return {};
}

std::expected<void, Error> DocState::apply_changes(std::vector<Change> incoming)
{
    // Order the new changes so that each comes after its dependencies (Kahn's algorithm);
    // anything left over depends on a change that is neither known nor given.
    std::unordered_map<ChangeHash, size_t, ChangeHashHasher> batch;
    std::vector<size_t> keep;
    // Changes already in the history, and repeats within the batch, are dropped. batch maps each
    // hash to its first position, and keep lists the survivors in input order.
    for (size_t i = 0; i < incoming.size(); ++i) {
        if (change_index.contains(incoming[i].hash) || batch.contains(incoming[i].hash)) {
            continue;
        }
        batch.emplace(incoming[i].hash, i);
        keep.push_back(i);
    }
    // waiting[i] counts the batch changes that change i still waits for, and dependents[j] lists
    // the changes waiting on j. Both are indexed by position in incoming.
    std::vector<size_t> waiting(incoming.size(), 0);
    std::vector<std::vector<size_t>> dependents(incoming.size());
    std::deque<size_t> ready;
    for (size_t i : keep) {
        for (const auto& dep : incoming[i].deps) {
            if (change_index.contains(dep)) {
                continue;
            }
            auto it = batch.find(dep);
            // This returns before any change is applied, so a missing dependency leaves the state
            // untouched.
            if (it == batch.end()) {
                return std::unexpected(Error {ErrorKind::MissingDependency,
                    "a change depends on a change that is missing: " + dep.to_hex()});
            }
            ++waiting[i];
            dependents[it->second].push_back(i);
        }
        if (waiting[i] == 0) {
            ready.push_back(i);
        }
    }
    std::vector<size_t> order;
    // Example: if C depends on B and B depends on A, all in this batch, then only A starts ready,
    // B follows it, and C follows B, giving the order A, B, C whatever the input order was.
    while (!ready.empty()) {
        size_t i = ready.front();
        ready.pop_front();
        order.push_back(i);
        for (size_t d : dependents[i]) {
            if (--waiting[d] == 0) {
                ready.push_back(d);
            }
        }
    }
    // Every dependency was found in the history or in the batch, so changes that never reached
    // zero waiting can only be part of a cycle.
    if (order.size() != keep.size()) {
        return std::unexpected(Error {ErrorKind::MissingDependency, "changes have cyclic dependencies"});
    }
    // A failure stops the loop there, and changes applied before it stay applied and recorded.
    for (size_t i : order) {
        auto applied = apply_change(std::move(incoming[i]));
        if (!applied) {
            return applied;
        }
    }
    return {};
}

void DocState::rollback_pending()
{
    // The ids are rebuilt exactly as the ops were applied, newest first. pending_start and
    // pending_actor are left unchanged.
    for (size_t k = pending.size(); k > 0; --k) {
        ops.undo({pending_start + k - 1, pending_actor}, pending[k - 1]);
    }
    pending.clear();
}

std::expected<DocState, Error> load_chunks(std::span<const uint8_t> data)
{
    DocState state;
    std::vector<Change> incoming;
    // read_chunks would accept empty input as zero chunks, so it is refused here.
    if (data.empty()) {
        return std::unexpected(format_error("empty input is not an Automerge document"));
    }
    // A leading document chunk fills state directly, and only the change list goes through
    // apply_changes.
    ORVO_TRY(read, read_chunks(data, state, incoming));
    ORVO_TRY(applied, state.apply_changes(std::move(incoming)));
    return state;
}

std::expected<void, Error> read_chunks(
    std::span<const uint8_t> data, DocState& state, std::vector<Change>& incoming)
{
    // Limits scale with the input. Each chunk may inflate to at most 1100 times the input plus 1
    // MiB, capped at 256 MiB; e.g. a 1024-byte input allows 2,174,976 bytes.
    uint64_t max_rows = row_limit(data.size());
    size_t max_inflated = std::min<size_t>(size_t {256} << 20, 1100 * data.size() + (1 << 20));
    // A document chunk may replace the state only while nothing has been read yet and the state
    // has neither history nor an open transaction.
    bool first = state.changes.empty() && state.pending.empty();
    size_t pos = 0;
    while (pos < data.size()) {
        size_t consumed = 0;
        // consumed is the chunk's full length including its header, and whole keeps exactly those
        // bytes.
        ORVO_TRY(chunk, parse_chunk(data.subspan(pos), consumed));
        auto whole = data.subspan(pos, consumed);
        pos += consumed;
        if (chunk->type == ChunkType::CompressedChange) {
            // A compressed change is checked and stored in its uncompressed form: it is rewritten
            // as a plain change chunk, whose hash gives both the checksum test and the change
            // hash.
            ORVO_TRY(inflated, inflate_raw(chunk->contents, max_inflated));
            ChangeHash hash;
            auto bytes = write_chunk(ChunkType::Change, *inflated, hash);
            if (!checksum_matches(chunk->checksum, hash)) {
                return std::unexpected(format_error("bad checksum in compressed change chunk"));
            }
            ORVO_TRY(change, decode_change(*inflated, state.ops.actors, max_rows));
            change->hash = hash;
            change->bytes = std::move(bytes);
            incoming.push_back(std::move(*change));
            first = false;
            continue;
        }
        auto hash = chunk_hash(chunk->type, chunk->contents);
        if (!checksum_matches(chunk->checksum, hash)) {
            return std::unexpected(format_error("bad chunk checksum"));
        }
        if (chunk->type == ChunkType::Change) {
            ORVO_TRY(change, decode_change(chunk->contents, state.ops.actors, max_rows));
            change->hash = hash;
            // A plain change keeps the chunk bytes exactly as read, header included.
            change->bytes.assign(whole.begin(), whole.end());
            incoming.push_back(std::move(*change));
            first = false;
            continue;
        }
        // Every type other than the two change types is decoded as a document chunk.
        ORVO_TRY(loaded, load_document_chunk(chunk->contents, max_rows));
        if (first) {
            state = std::move(*loaded);
            first = false;
            continue;
        }
        // A later document chunk: take its changes as if they were change chunks.
        for (const auto& change : loaded->changes) {
            size_t ignored = 0;
            // Each change is decoded again from its stored bytes against this state's actor table,
            // so its actor indices fit the target state rather than the loaded one.
            auto raw = parse_chunk(change.bytes, ignored);
            ORVO_TRY(decoded, decode_change(raw->contents, state.ops.actors, max_rows));
            decoded->hash = change.hash;
            decoded->bytes = change.bytes;
            incoming.push_back(std::move(*decoded));
        }
    }
    return {};
}

} // namespace orvo::automerge::internal
