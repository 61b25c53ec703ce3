#pragma once

// Forced into every test and benchmark source by lume_embed_paths (cmake/LumeModule.cmake).

#include <cstdlib>
#include <string_view>

// Where the sources, the build and a suite's own data live. The texts sit in a small file
// generated for each executable rather than in compile definitions, so that no object
// depends on where the tree is checked out and ccache can share them between checkouts.
extern const char lume_source_dir[];
extern const char lume_binary_dir[];
extern const char lume_test_data_dir[];

#define LUME_SOURCE_DIR lume_source_dir
#define LUME_BINARY_DIR lume_binary_dir
#define LUME_TEST_DATA_DIR lume_test_data_dir

// True under continuous integration (CI=true), where every outside tool must be installed.
inline bool lume_under_ci()
{
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::string_view(ci) == "true";
}

// Leaves a test that needs an outside tool which is missing: skipped on a developer's
// machine, failed under CI, where a missing tool means a broken install step and a skipped
// interop check would pass unnoticed. Use in the test body (it returns from the function).
#define LUME_MISSING_TOOL(message)                                                                           \
    do {                                                                                                     \
        if (lume_under_ci()) {                                                                               \
            GTEST_FAIL() << message << " (required under CI)";                                               \
        } else {                                                                                             \
            GTEST_SKIP() << message;                                                                         \
        }                                                                                                    \
    } while (false)
