/*
 * Writes the state-exchange record as one compact JSON object of its three members, in a fixed
 * order.
 */
#include "sync/state_exchange.hpp"

#include "orvo/base/json/writer.hpp"

namespace device_sync {

std::string StateExchange::serialize() const
{
    orvo::json::Writer writer;
    writer.begin_object()
        .member("publicKey", public_key)
        .member("lastHistory", last_history)
        .member("lastSubscription", last_subscription)
        .end_object();
    return writer.take();
}

} // namespace device_sync
