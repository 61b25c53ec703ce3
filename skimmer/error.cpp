/*
 * Turns the error variants into user-facing text and Rust-style debug forms, and decides which
 * errors are worth repeating a request for. Each method visits its variant with an Overloaded set
 * of lambdas, one per alternative. If an alternative is added without a matching lambda,
 * compilation stops instead of the case falling through. Nested kinds delegate to their own
 * to_string or debug.
 */
#include "skimmer/error.hpp"

#include <fmt/format.h>

namespace skimmer::error {
namespace {

// Merges the call operators of the lambdas into one overload set for std::visit. Aggregate class
// template argument deduction builds it straight from the lambda list.
template<class... Ts> struct Overloaded : Ts... {
    using Ts::operator()...;
};

// Rust-style quoting of a text inside a debug form.
std::string quoted(const std::string& text)
{
    // Escapes only double quotes and backslashes: a"b becomes "a\"b", while newlines and other
    // control characters pass through unchanged.
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out.push_back('\\');
        }
        out.push_back(c);
    }
    out.push_back('"');
    return out;
}

} // namespace

std::string ExtractionError::to_string() const
{
    return std::visit(
        Overloaded {
            [](const Unavailable& e) {
                return fmt::format("content is not available ({}): {}", e.reason, e.msg);
            },
            [](const NotFound& e) { return fmt::format("`{}` was not found: {}", e.id, e.msg); },
            [](const BadRequest& e) { return fmt::format("bad request: {}", e.msg); },
            [](const InvalidData& e) { return fmt::format("invalid data: {}", e.msg); },
            [](const Deobfuscation& e) { return fmt::format("deobfuscation error: {}", e.msg); },
            [](const Botguard& e) { return fmt::format("bot-guard error: {}", e.msg); },
            [](const WrongResult& e) { return fmt::format("wrong result: {}", e.msg); },
            [](const Redirect& e) { return fmt::format("redirected to {}", e.target); },
            [](const DeserializationWarnings&) { return std::string("the answer was read with warnings"); },
        },
        value);
}

std::string ExtractionError::debug() const
{
    return std::visit(
        Overloaded {
            [](const Unavailable& e) {
                // Braces are doubled because fmt reads single braces as fields. The reason stays
                // unquoted while msg is quoted, as in Unavailable { reason: <reason>, msg: "gone"
                // }.
                return fmt::format("Unavailable {{ reason: {}, msg: {} }}", e.reason, quoted(e.msg));
            },
            [](const NotFound& e) {
                return fmt::format("NotFound {{ id: {}, msg: {} }}", quoted(e.id), quoted(e.msg));
            },
            [](const BadRequest& e) { return fmt::format("BadRequest({})", quoted(e.msg)); },
            [](const InvalidData& e) { return fmt::format("InvalidData({})", quoted(e.msg)); },
            [](const Deobfuscation& e) { return fmt::format("Deobfuscation({})", quoted(e.msg)); },
            [](const Botguard& e) { return fmt::format("Botguard({})", quoted(e.msg)); },
            [](const WrongResult& e) { return fmt::format("WrongResult({})", quoted(e.msg)); },
            [](const Redirect& e) { return fmt::format("Redirect({})", quoted(e.target)); },
            [](const DeserializationWarnings&) { return std::string("DeserializationWarnings"); },
        },
        value);
}

std::string AuthError::to_string() const
{
    // Other gives its message bare; Error::to_string puts "authentication error: " in front of
    // each of these texts.
    return std::visit(
        Overloaded {
            [](const NoLogin&) { return std::string("not signed in"); },
            [](const DeviceCodeExpired&) { return std::string("the device code expired"); },
            [](const Refresh& e) { return fmt::format("could not refresh the token: {}", e.msg); },
            [](const Other& e) { return e.msg; },
        },
        value);
}

std::string AuthError::debug() const
{
    return std::visit(Overloaded {
                          [](const NoLogin&) { return std::string("NoLogin"); },
                          [](const DeviceCodeExpired&) { return std::string("DeviceCodeExpired"); },
                          [](const Refresh& e) { return fmt::format("Refresh({})", quoted(e.msg)); },
                          [](const Other& e) { return fmt::format("Other({})", quoted(e.msg)); },
                      },
        value);
}

bool Error::should_retry() const
{
    return std::visit(Overloaded {
                          [](const ExtractionError& e) {
                              // Of the extraction errors only these three retry; Unavailable,
                              // NotFound, BadRequest, Botguard, Redirect and
                              // DeserializationWarnings do not.
                              return std::holds_alternative<ExtractionError::InvalidData>(e.value)
                                  || std::holds_alternative<ExtractionError::WrongResult>(e.value)
                                  || std::holds_alternative<ExtractionError::Deobfuscation>(e.value);
                          },
                          [](const orvo::net::http::HttpError& e) {
                              return e.kind == orvo::net::http::ErrorKind::Timeout
                                  || e.kind == orvo::net::http::ErrorKind::Connection;
                          },
                          [](const HttpStatus& e) { return e.status == 429 || e.status >= 500; },
                          [](const AuthError&) { return false; },
                          [](const Other&) { return false; },
                      },
        value);
}

std::string Error::to_string() const
{
    // Adds a prefix naming the kind to each inner text, except for Other, which is returned as its
    // message alone.
    return std::visit(
        Overloaded {
            [](const ExtractionError& e) { return fmt::format("extraction error: {}", e.to_string()); },
            [](const orvo::net::http::HttpError& e) { return fmt::format("http error: {}", e.message); },
            [](const HttpStatus& e) {
                // An empty message drops the colon: status 404 gives "http status 404", or "http
                // status 404: gone" when the message is "gone".
                return e.msg.empty() ? fmt::format("http status {}", e.status)
                                     : fmt::format("http status {}: {}", e.status, e.msg);
            },
            [](const AuthError& e) { return fmt::format("authentication error: {}", e.to_string()); },
            [](const Other& e) { return e.msg; },
        },
        value);
}

} // namespace skimmer::error
