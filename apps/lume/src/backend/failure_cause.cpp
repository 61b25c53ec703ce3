/*
 * Maps an HTTP error status to a cause a user can act on; any status left unmatched, even one
 * below 400, becomes Refused.
 */
#include "backend/failure_cause.hpp"

namespace backend {

FailureCause cause_of_status(int status)
{
    if (status == 429) {
        return FailureCause::RateLimited;
    }
    if (status >= 500) {
        return FailureCause::ServiceError;
    }
    if (status == 404 || status == 410) {
        return FailureCause::NotFound;
    }
    if (status == 413) {
        return FailureCause::TooLarge;
    }
    return FailureCause::Refused;
}

} // namespace backend
