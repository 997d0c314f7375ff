// The process heap, set up for loading (see heap.cpp).
#pragma once

#include <cstddef>

// Once, before any other thread runs: one arena, large blocks from the heap, and a
// span of the heap marked for huge pages. Does nothing in the sanitizer build.
void heap_init(void);

// Faults in the next `bytes` of the span, on the calling thread: a loading job calls
// it with what the main thread is about to allocate for its result, so the main
// thread finds the pages ready. Any thread; nothing when there is no span.
void heap_prepare(size_t bytes);

// heap_prepare on the thread pool (when it runs): for what the window, the GL driver
// and the loading screen take before any image is decoded.
void heap_prepareAhead(size_t bytes);

// Start-up is done: heap_prepare does nothing from now on.
void heap_prepareEnd(void);

// Bytes of the huge-page span; 0 when there is none (sanitizer build, no room).
size_t heap_spanSize(void);
