#pragma once

#include "backend/failure_cause.hpp"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace api {

using FailureCause = backend::FailureCause;

// The cause of a failure given only as text: this program's own fixed words for it (a
// reply made without a cause). What comes from a backend carries its cause.
[[nodiscard]] FailureCause failure_cause(std::string_view reason);

// Whether the cause says that the whole service cannot serve now, whatever is asked: it
// cannot be reached, is too slow, limits us or is blocked from us.
[[nodiscard]] bool is_service_wide(FailureCause cause);

// The connection label a failure of this cause gives the status chip ("unreachable", "rate
// limited", "service error", "refused", "blocked: consent page", ...); none for a failure
// that may be the asked item's own (a missing item, an answer too large).
[[nodiscard]] std::optional<std::string_view> failure_connection_label(FailureCause cause);

// The failure of a request that had no answer within its deadline: "no answer within 30 s".
[[nodiscard]] std::string deadline_failure(std::chrono::milliseconds deadline);

} // namespace api
