/*
 * Writes a result's debug form by visiting its variant. `Videos` and `Video` become one-field
 * tuples. `Channel` carries two payloads, so it is written as a struct with named `channel` and
 * `uploads` fields.
 */
#include "backend/backend_result.hpp"

#include "orvo/base/debug.hpp"

namespace backend {

void debug_fmt(std::string& out, const BackendResult& result)
{
    struct Writer {
        std::string& out;
        void operator()(const BackendResult::Videos& r) const
        {
            orvo::debug::Tuple(out, "Videos").field(r.videos).finish();
        }
        void operator()(const BackendResult::Video& r) const
        {
            orvo::debug::Tuple(out, "Video").field(r.video).finish();
        }
        void operator()(const BackendResult::Channel& r) const
        {
            orvo::debug::Struct(out, "Channel")
                .field("channel", r.channel)
                .field("uploads", r.uploads)
                .finish();
        }
    };
    std::visit(Writer {out}, result.value);
}

} // namespace backend
