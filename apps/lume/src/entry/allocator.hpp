#pragma once

namespace entry {

// Before any thread starts: every block of 128 KiB or more (a decoded picture, a drawn
// surface, a text's mask, a video frame) is mapped from the system on its own and given back
// the moment it is freed. Left to itself, glibc raises that threshold to the largest block
// freed so far, after which such blocks come from the heaps of the threads that made them and
// stay with the process, in holes between smaller blocks, long after the caches dropped
// them: over a long session that held tens of megabytes that no cache counted.
void map_large_blocks_apart();

} // namespace entry
