#pragma once

#include <string>

namespace orvo::automerge {

enum class ErrorKind {
    // The bytes are not a well-formed Automerge chunk sequence: wrong magic, bad checksum,
    // truncation, leftover bytes, out-of-range column data, heads that do not match.
    InvalidFormat,
    // Changes refer to dependencies that are neither known nor among the changes given.
    MissingDependency,
    // An operation names an object, key or index that does not exist or has the wrong kind.
    InvalidOperation,
};

struct Error {
    ErrorKind kind = ErrorKind::InvalidFormat;
    std::string message;
};

} // namespace orvo::automerge
