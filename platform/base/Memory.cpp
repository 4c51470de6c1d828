#include "platform/base/Memory.hpp"

#include <malloc.h>

namespace platform::base::Memory {

void returnLargeBlocks() {
    // Setting them fixes them: the allocator no longer moves them up after freeing a large block.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    mallopt(M_TRIM_THRESHOLD, 128 * 1024);
}

}  // namespace platform::base::Memory
