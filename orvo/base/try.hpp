#pragma once

#include <expected>
#include <utility>

// Early return for std::expected, in plain standard C++ (no statement expressions).
//
//   LUME_TRY(bytes, read_file(path));   // declares `auto bytes`; returns its error on failure
//   use(*bytes);
//   LUME_TRY_VOID(write_file(path, data));
//
// The enclosing function returns a std::expected whose error type the failed result's error
// converts to.
#define LUME_TRY(name, expr)                                                                                 \
    auto name = (expr);                                                                                      \
    if (!name) {                                                                                             \
        return std::unexpected(std::move(name).error());                                                     \
    }

#define LUME_TRY_VOID(expr)                                                                                  \
    do {                                                                                                     \
        if (auto lume_try_result_ = (expr); !lume_try_result_) {                                             \
            return std::unexpected(std::move(lume_try_result_).error());                                     \
        }                                                                                                    \
    } while (false)
