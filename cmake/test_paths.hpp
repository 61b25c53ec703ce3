#pragma once

// Where the sources, the build and a suite's own data live. Every test and benchmark
// executable is compiled with this header forced in and links a small generated file
// that holds the paths, so that no object depends on where the tree is checked out and
// ccache can share them between checkouts.
extern const char lume_source_dir[];
extern const char lume_binary_dir[];
extern const char lume_test_data_dir[];

#define LUME_SOURCE_DIR lume_source_dir
#define LUME_BINARY_DIR lume_binary_dir
#define LUME_TEST_DATA_DIR lume_test_data_dir
