#pragma once
// How the process's allocator hands memory back to the system. A process that runs for days and now and then
// handles a large block (a picture, a long answer) should not keep that room once it is done with it.
namespace platform::base::Memory {

// Large blocks get pages of their own, returned when freed, and free room at the top of the heap goes back
// early (rather than the allocator raising those limits as it sees large blocks come and go).
void returnLargeBlocks();

}  // namespace platform::base::Memory
