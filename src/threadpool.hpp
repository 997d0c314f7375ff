// Thread pool: a handler thread hands submitted jobs, in submission order, to
// worker threads that it starts on demand (at most MAXTHREADS) and stops again
// after quiet spells. Queues are two-lock linked queues over SDL mutexes and
// semaphores, safe for many producers and one consumer.
#pragma once
#include <atomic>

#include <SDL_mutex.h>

struct ThreadQueueNode {
   void* data;
   std::atomic<ThreadQueueNode*> next;
};

struct ThreadQueue {
   ThreadQueueNode* first;  // placeholder; the first item is its successor
   ThreadQueueNode* last;
   SDL_sem* semaphore;      // counts the items
   SDL_mutex* t_lock;       // taken by tq_enqueue
   SDL_mutex* h_lock;       // taken by tq_dequeue
};

// A job: function and argument, run once on a worker thread.
struct ThreadJob {
   int (*function)(void* data);
   void* data;
};

// Milliseconds of quiet after which the handler stops one idle worker (500);
// tests shorten it rather than wait out real quiet spells.
extern std::atomic<int> threadpool_idleTimeout;

// Starts the handler thread; fatal when it cannot be created.
void threadpool_init(void);
// Queues function(data) to run on a worker thread; from any thread, after threadpool_init.
// Returns 0, or -1 when the pool is not running.
int threadpool_submit(int (*function)(void* data), void* data);

// Whether threadpool_init has run: work that may run either way asks before submitting.
int threadpool_running(void);

ThreadQueue* tq_create(void);
// Appends an item and counts it on the queue's semaphore.
void tq_enqueue(ThreadQueue* q, void* data);
// Removes the first item; callers take one count of q->semaphore first. Null when empty.
void* tq_dequeue(ThreadQueue* q);
// Frees an unused queue and its remaining nodes (not their data).
void tq_free(ThreadQueue* q);
