#pragma once

#include <string>

namespace orvo::net::http {

enum class ErrorKind {
    Timeout, // the request took longer than the client's time-out
    Connection, // no connection, or it broke: resolving, connecting, sending, receiving
    Tls, // the secure connection failed: handshake, certificate
    TooLarge, // the body passed the cap for the call
    InvalidUrl, // a malformed address or one that is not http or https
    Protocol, // the server spoke badly, or redirected too often or to a refused scheme
    Other,
};

struct HttpError {
    ErrorKind kind;
    std::string message;
};

} // namespace orvo::net::http
