#pragma once

#include <expected>
#include <utility>

// Early return for std::expected, in plain standard C++ (no statement expressions).
//
//   ORVO_TRY(bytes, read_file(path));   // declares `auto bytes`; returns its error on failure
//   use(*bytes);
//   ORVO_TRY_VOID(write_file(path, data));
//
// The enclosing function returns a std::expected whose error type the failed result's error
// converts to. The expression may hold unparenthesised commas (template arguments).
#define ORVO_TRY(name, ...)                                                                                  \
    auto name = (__VA_ARGS__);                                                                               \
    if (!name) {                                                                                             \
        return std::unexpected(std::move(name).error());                                                     \
    }

#define ORVO_TRY_VOID(...)                                                                                   \
    do {                                                                                                     \
        if (auto orvo_try_result_ = (__VA_ARGS__); !orvo_try_result_) {                                      \
            return std::unexpected(std::move(orvo_try_result_).error());                                     \
        }                                                                                                    \
    } while (false)
