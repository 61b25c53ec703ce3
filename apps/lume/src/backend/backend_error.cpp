/*
 * Writes the debug form as a tuple holding only the message; the cause is not written.
 */
#include "backend/backend_error.hpp"

#include "orvo/base/debug.hpp"

namespace backend {

void debug_fmt(std::string& out, const BackendError& error)
{
    orvo::debug::Tuple(out, "BackendError").field(error.message).finish();
}

} // namespace backend
