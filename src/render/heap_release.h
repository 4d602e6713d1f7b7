#pragma once
// Gives the pages of freed heap memory back to the system.
//
// glibc's allocator keeps what is freed inside its heap for later requests.
// The sprite cache frees and makes images of many sizes all the time, and
// when the sizes drift (a storm's texts grow a character longer, the window
// is resized) the new images no longer fit the holes the old ones leave:
// resident memory grows by up to the cache's budget while no more of it is in
// use. Releasing returns the free pages inside those holes; it walks the
// heap's free blocks, a few milliseconds with a fragmented heap. Elsewhere it
// does nothing.
namespace lumaflux {

void releaseFreedHeapPages();

} // namespace lumaflux
