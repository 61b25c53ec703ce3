#pragma once

#include "backend/failure_cause.hpp"

#include <string_view>

namespace backend::ytdlp {

// The cause of a failed run from yt-dlp's last error line. Only yt-dlp's own message counts:
// its "ERROR: " lead, the extractor in brackets and the video or page id before the message
// are set aside first, so an id ("…tls…") cannot pass for a cause. The message is read for
// what yt-dlp reports of the transfer: "HTTP Error {status}", a failed certificate check, a
// time-out, a connection that could not be made, or a video the service does not have.
[[nodiscard]] FailureCause cause_of_error_line(std::string_view line);

} // namespace backend::ytdlp
