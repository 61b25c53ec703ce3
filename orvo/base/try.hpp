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
// converts to. The expression may hold unparenthesised commas (template arguments).
#define LUME_TRY(name, ...)                                                                                  \
    auto name = (__VA_ARGS__);                                                                               \
    if (!name) {                                                                                             \
        return std::unexpected(std::move(name).error());                                                     \
    }

#define LUME_TRY_VOID(...)                                                                                   \
    do {                                                                                                     \
        if (auto lume_try_result_ = (__VA_ARGS__); !lume_try_result_) {                                      \
            return std::unexpected(std::move(lume_try_result_).error());                                     \
        }                                                                                                    \
    } while (false)
