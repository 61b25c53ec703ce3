#include "entry/allocator.hpp"

#include <malloc.h>

namespace entry {

void map_large_blocks_apart()
{
    // Setting the threshold also stops glibc from moving it.
    constexpr int kMappedFrom = 128 * 1024;
    mallopt(M_MMAP_THRESHOLD, kMappedFrom);
}

} // namespace entry
