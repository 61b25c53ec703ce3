/*
 * Sorts a yt-dlp error line into a FailureCause. `message_of` first strips the leading
 * decorations. `cause_of_error_line` then looks for an HTTP status and hands its three digits to
 * cause_of_status. Otherwise it tests fixed phrase lists in a set order: certificate, then
 * time-out, then connection, then not found. A message that matches none of them is Other.
 */
#include "backend/ytdlp/error_line.hpp"

#include <array>
#include <cctype>
#include <span>

namespace backend::ytdlp {
namespace {

bool has_any(std::string_view text, std::span<const std::string_view> phrases)
{
    for (const std::string_view phrase : phrases) {
        if (text.find(phrase) != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

// yt-dlp's message without what it puts before it: "ERROR: ", "[extractor] ", "{id}: ".
std::string_view message_of(std::string_view line)
{
    if (line.starts_with("ERROR: ")) {
        // 7 is the length of "ERROR: ".
        line.remove_prefix(7);
    }
    if (line.starts_with('[')) {
        if (const auto end = line.find("] "); end != std::string_view::npos) {
            // Skips past the first "] " together with its two characters; a line with no "] " is
            // left as it is.
            line.remove_prefix(end + 2);
            // After the extractor comes the id it works on, a word without spaces.
            const auto colon = line.find(": ");
            // "abc123: Video unavailable" loses "abc123: ", but "Unable to download: …" keeps its
            // words, because the part before the colon has a space.
            if (colon != std::string_view::npos
                && line.substr(0, colon).find(' ') == std::string_view::npos) {
                line.remove_prefix(colon + 2);
            }
        }
    }
    return line;
}

} // namespace

FailureCause cause_of_error_line(std::string_view line)
{
    const std::string_view message = message_of(line);
    constexpr std::string_view kHttpError = "HTTP Error ";
    if (const auto at = message.find(kHttpError); at != std::string_view::npos) {
        // Takes at most three characters; "HTTP Error 4" at the very end gives one character and
        // falls through to the phrase lists.
        const std::string_view digits = message.substr(at + kHttpError.size(), 3);
        if (digits.size() == 3 && std::isdigit(static_cast<unsigned char>(digits[0])) != 0
            && std::isdigit(static_cast<unsigned char>(digits[1])) != 0
            && std::isdigit(static_cast<unsigned char>(digits[2])) != 0) {
            // The digits "4", "0", "3" give 403. Only the first "HTTP Error " in the message is
            // read.
            return cause_of_status((digits[0] - '0') * 100 + (digits[1] - '0') * 10 + (digits[2] - '0'));
        }
    }
    static constexpr std::array<std::string_view, 2> kCertificate {
        "CERTIFICATE_VERIFY_FAILED", "certificate verify failed"};
    static constexpr std::array<std::string_view, 2> kTimedOut {"timed out", "Read timed out"};
    static constexpr std::array<std::string_view, 6> kNoConnection {"Name or service not known",
        "Temporary failure in name resolution", "Connection refused", "Network is unreachable",
        "No route to host", "Connection reset by peer"};
    static constexpr std::array<std::string_view, 5> kNotFound {"Video unavailable",
        "This video is unavailable", "Private video", "does not exist", "This video has been removed"};
    // The first matching list wins, so a message naming both a certificate failure and a time-out
    // counts as Certificate.
    if (has_any(message, kCertificate)) {
        return FailureCause::Certificate;
    }
    if (has_any(message, kTimedOut)) {
        return FailureCause::TimedOut;
    }
    if (has_any(message, kNoConnection)) {
        return FailureCause::NoConnection;
    }
    if (has_any(message, kNotFound)) {
        return FailureCause::NotFound;
    }
    return FailureCause::Other;
}

} // namespace backend::ytdlp
