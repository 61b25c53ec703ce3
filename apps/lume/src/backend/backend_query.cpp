/*
 * Writes a query's debug form by visiting its variant. Each alternative becomes a tuple named
 * after its kind and holding its payload. The exception is `Trending`, which carries nothing and
 * is appended as the bare name. An alternative added to `BackendQuery::Variant` needs an operator
 * in `Writer`, or the visit does not compile.
 */
#include "backend/backend_query.hpp"

#include "orvo/base/debug.hpp"

namespace backend {

void debug_fmt(std::string& out, const BackendQuery& query)
{
    struct Writer {
        std::string& out;
        void operator()(const BackendQuery::Search& q) const
        {
            orvo::debug::Tuple(out, "Search").field(q.query).finish();
        }
        void operator()(const BackendQuery::Video& q) const
        {
            orvo::debug::Tuple(out, "Video").field(q.video_id).finish();
        }
        void operator()(const BackendQuery::Channel& q) const
        {
            orvo::debug::Tuple(out, "Channel").field(q.reference).finish();
        }
        void operator()(const BackendQuery::Related& q) const
        {
            orvo::debug::Tuple(out, "Related").field(q.video_id).finish();
        }
        void operator()(const BackendQuery::Trending&) const { out.append("Trending"); }
        void operator()(const BackendQuery::SubscriptionFeed& q) const
        {
            orvo::debug::Tuple(out, "SubscriptionFeed").field(q.references).finish();
        }
    };
    std::visit(Writer {out}, query.value);
}

} // namespace backend
