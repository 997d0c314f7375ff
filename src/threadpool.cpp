// Thread pool: the global job queue, the handler thread that hands jobs out and
// the worker threads that run them. No subsystem submits work yet, so in a normal
// run the handler stays blocked on the empty queue.
#include "threadpool.hpp"

#include <cstdlib>

#include <SDL.h>

#include "log.hpp"

#define THREADSIG_RUN 0
#define THREADSIG_STOP 1

// One per worker slot, in the handler's workers array; function, data and signal are written by
// the handler and read by the worker only after its semaphore is posted.
struct ThreadWorker {
   int (*function)(void* data);
   void* data;
   int signal;          // THREADSIG_RUN or THREADSIG_STOP, written before sem is posted
   SDL_sem* semaphore;  // posted by the handler when the worker has something to do
   ThreadQueue* idle;
   ThreadQueue* stopped;
};

// The size of the workers array and so the most worker threads at once.
static int MAXTHREADS = 0;
std::atomic<int> threadpool_idleTimeout{500};
// Null until threadpool_init; threadpool_running and threadpool_submit read it as the pool's on
// switch.
static std::atomic<ThreadQueue*> global_queue{nullptr};

ThreadQueue* tq_create(void) {
   ThreadQueue* q = static_cast<ThreadQueue*>(calloc(1, sizeof(ThreadQueue)));
   // The queue starts with a placeholder node, so first and last are never null and enqueue and
   // dequeue work at different ends under different locks.
   ThreadQueueNode* n = new ThreadQueueNode{nullptr, {nullptr}};
   if (q == nullptr)
      ERR(_("Out of Memory"));
   q->first = n;
   q->last = n;
   // Starts at zero: it counts the items that dequeuers wait for.
   q->semaphore = SDL_CreateSemaphore(0);
   q->t_lock = SDL_CreateMutex();
   q->h_lock = SDL_CreateMutex();
   if (q->semaphore == nullptr || q->t_lock == nullptr || q->h_lock == nullptr)
      ERR(_("Unable to create thread queue: %s"), SDL_GetError());
   return q;
}

void tq_enqueue(ThreadQueue* q, void* data) {
   ThreadQueueNode* n = new ThreadQueueNode{data, {nullptr}};
   SDL_LockMutex(q->t_lock);
   // The release store makes the node's data visible to a dequeuer that acquires next.
   q->last->next.store(n, std::memory_order_release);
   q->last = n;
   // Posted after linking, so a waiter woken by the count always finds a node.
   SDL_SemPost(q->semaphore);
   SDL_UnlockMutex(q->t_lock);
}

void* tq_dequeue(ThreadQueue* q) {
   SDL_LockMutex(q->h_lock);
   // The old placeholder is dropped and the dequeued node becomes the new one; its data is
   // returned.
   ThreadQueueNode* old = q->first;
   ThreadQueueNode* next = old->next.load(std::memory_order_acquire);
   if (next == nullptr) {
      WARN(_("Tried to dequeue while the queue was empty!"));
      SDL_UnlockMutex(q->h_lock);
      return nullptr;
   }
   void* data = next->data;
   q->first = next;
   SDL_UnlockMutex(q->h_lock);
   // Deleted outside the lock; once next exists, last has moved past old, so no enqueuer touches
   // it.
   delete old;
   return data;
}

void tq_free(ThreadQueue* q) {
   if (q == nullptr)
      return;
   // Starts at the placeholder, so it is deleted along with every remaining node.
   ThreadQueueNode* n = q->first;
   while (n != nullptr) {
      ThreadQueueNode* next = n->next.load();
      delete n;
      n = next;
   }
   SDL_DestroySemaphore(q->semaphore);
   SDL_DestroyMutex(q->t_lock);
   SDL_DestroyMutex(q->h_lock);
   free(q);
}

// Waits on a semaphore, warning about and repeating failed waits.
#define THREADPOOL_SEMWAIT(sem)                                 \
   while (SDL_SemWait(sem) != 0)                                \
   WARN(_("SDL_SemWait failed! Error: %s"), SDL_GetError())

static int threadpool_worker(void* arg) {
   ThreadWorker* w = static_cast<ThreadWorker*>(arg);
   for (;;) {
      THREADPOOL_SEMWAIT(w->semaphore);
      if (w->signal == THREADSIG_STOP) {
         // Queues itself as stopped before the thread ends, so the handler may restart this slot
         // in a new thread.
         tq_enqueue(w->stopped, w);
         return 0;
      }
      w->function(w->data);
      // Re-queued only after the job returns, so an idle worker never has a job in hand.
      tq_enqueue(w->idle, w);
   }
}

// The fields are set before the post that wakes the worker.
static void threadpool_handOver(ThreadWorker* w, const ThreadJob* job) {
   w->function = job->function;
   w->data = job->data;
   SDL_SemPost(w->semaphore);
}

static int threadpool_handler(void* unused) {
   (void)unused;
   ThreadQueue* gq = global_queue.load();
   ThreadQueue* idle = tq_create();
   ThreadQueue* stopped = tq_create();
   ThreadWorker* workers = static_cast<ThreadWorker*>(calloc((size_t)MAXTHREADS, sizeof(ThreadWorker)));
   if (workers == nullptr)
      ERR(_("Out of Memory"));
   for (int i = 0; i < MAXTHREADS; i++) {
      workers[i].signal = THREADSIG_RUN;
      workers[i].semaphore = SDL_CreateSemaphore(0);
      workers[i].idle = idle;
      workers[i].stopped = stopped;
      // Every slot starts stopped, so no worker thread exists until a job arrives.
      tq_enqueue(stopped, &workers[i]);
   }

   // Started worker threads not yet told to stop.
   int running = 0;
   for (;;) {
      // Wait for a job; while workers run, stop one idle worker per quiet spell.
      for (;;) {
         // With no workers there is nothing to stop, so the wait has no timeout.
         if (running == 0) {
            THREADPOOL_SEMWAIT(gq->semaphore);
            break;
         }
         int r = SDL_SemWaitTimeout(gq->semaphore, (Uint32)threadpool_idleTimeout.load());
         if (r == 0)
            break;
         if (r != SDL_MUTEX_TIMEDOUT) {
            WARN(_("SDL_SemWait failed! Error: %s"), SDL_GetError());
            continue;
         }
         // Only a worker idle now is stopped, one per timeout; e.g. three idle workers and a 500
         // ms timeout are all stopped after about 1.5 s of quiet.
         if (SDL_SemTryWait(idle->semaphore) == 0) {
            ThreadWorker* w = static_cast<ThreadWorker*>(tq_dequeue(idle));
            w->signal = THREADSIG_STOP;
            SDL_SemPost(w->semaphore);
            running--;
         }
      }

      // One count of gq->semaphore was taken in the wait loop, as tq_dequeue requires.
      ThreadJob* job = static_cast<ThreadJob*>(tq_dequeue(gq));
      if (job == nullptr)
         continue;

      // Prefers an idle worker, then a stopped slot, then waits for one to finish, so threads
      // never exceed MAXTHREADS.
      if (SDL_SemTryWait(idle->semaphore) == 0)
         threadpool_handOver(static_cast<ThreadWorker*>(tq_dequeue(idle)), job);
      else if (SDL_SemTryWait(stopped->semaphore) == 0) {
         ThreadWorker* w = static_cast<ThreadWorker*>(tq_dequeue(stopped));
         w->signal = THREADSIG_RUN;
         SDL_Thread* t = SDL_CreateThread(threadpool_worker, "threadpool_worker", w);
         if (t == nullptr) {
            // Without a new thread the job still runs, here, rather than being lost.
            WARN(_("Unable to start a worker thread: %s"), SDL_GetError());
            tq_enqueue(stopped, w);
            job->function(job->data);
         } else {
            SDL_DetachThread(t);
            running++;
            threadpool_handOver(w, job);
         }
      } else {
         // All slots are busy: blocks until a worker finishes, while later jobs wait in gq in
         // submission order.
         THREADPOOL_SEMWAIT(idle->semaphore);
         threadpool_handOver(static_cast<ThreadWorker*>(tq_dequeue(idle)), job);
      }
      // The job record is freed once handed over; the worker holds its own copies of function and
      // data.
      free(job);
   }
   return 0;
}

void threadpool_init(void) {
   if (global_queue.load() != nullptr) {
      WARN(_("Threadpool has already been initialized!"));
      return;
   }
   // Read by the handler as it starts; not written again once it runs.
   MAXTHREADS = SDL_GetCPUCount() + 1;
   // Stored before the handler starts, since the handler loads it once on entry.
   global_queue.store(tq_create());
   SDL_Thread* t = SDL_CreateThread(threadpool_handler, "threadpool_handler", nullptr);
   if (t == nullptr)
      ERR(_("Threadpool init failed: %s"), SDL_GetError());
   SDL_DetachThread(t);
}

int threadpool_running(void) {
   return global_queue.load() != nullptr;
}

int threadpool_submit(int (*function)(void* data), void* data) {
   ThreadQueue* q = global_queue.load();
   if (q == nullptr) {
      WARN(_("Threadpool is not running!"));
      return -1;
   }
   // Freed by the handler after hand-over.
   ThreadJob* job = static_cast<ThreadJob*>(malloc(sizeof(ThreadJob)));
   if (job == nullptr) {
      WARN(_("Out of Memory"));
      return -1;
   }
   job->function = function;
   job->data = data;
   tq_enqueue(q, job);
   return 0;
}
