/*
 * Hands out one shared default endpoint set, built on first use.
 */
#include "model/service_endpoints.hpp"

namespace model {

const ServiceEndpoints& ServiceEndpoints::public_default()
{
    static const ServiceEndpoints endpoints;
    return endpoints;
}

} // namespace model
