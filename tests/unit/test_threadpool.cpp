// Thread pool: the two-lock queue under concurrent producers, and the pool itself:
// no workers without jobs, jobs handed out in submission order with at most
// MAXTHREADS running, idle workers ending after quiet spells.
//
// Worker threads are counted by name in /proc/self/task (Linux keeps the first 15
// characters: "threadpool_work", "threadpool_hand").
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <SDL.h>

#include "log.hpp"
#include "threadpool.hpp"

static int countThreads(const char* name) {
   int count = 0;
   DIR* d = opendir("/proc/self/task");
   if (d == nullptr)
      return -1;
   while (struct dirent* e = readdir(d)) {
      if (e->d_name[0] == '.')
         continue;
      std::string path = std::string("/proc/self/task/") + e->d_name + "/comm";
      FILE* f = fopen(path.c_str(), "r");
      if (f == nullptr)
         continue;
      char comm[64] = {0};
      if (fgets(comm, sizeof(comm), f) != nullptr) {
         comm[strcspn(comm, "\n")] = '\0';
         count += (strcmp(comm, name) == 0);
      }
      fclose(f);
   }
   closedir(d);
   return count;
}

// Polls a condition for up to `seconds`; these waits bound a hang, they time nothing.
template <typename F>
static bool waitFor(F cond, int seconds = 60) {
   auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
   while (std::chrono::steady_clock::now() < deadline) {
      if (cond())
         return true;
      SDL_Delay(10);
   }
   return cond();
}

TEST(ThreadQueue, FifoAndEmpty) {
   ThreadQueue* q = tq_create();
   int items[3] = {1, 2, 3};
   for (int& i : items)
      tq_enqueue(q, &i);
   for (int& i : items) {
      ASSERT_EQ(SDL_SemTryWait(q->semaphore), 0);
      EXPECT_EQ(tq_dequeue(q), &i);
   }
   EXPECT_NE(SDL_SemTryWait(q->semaphore), 0);

   log_copy(1);
   EXPECT_EQ(tq_dequeue(q), nullptr);
   EXPECT_NE(strstr(log_copyText(stderr), "Tried to dequeue while the queue was empty!"), nullptr);
   log_copy(0);
   tq_free(q);
}

TEST(ThreadQueue, ConcurrentProducersKeepTheirOrder) {
   const int producers = 4, per = 2000;
   ThreadQueue* q = tq_create();
   std::vector<std::vector<int>> items(producers, std::vector<int>(per));
   std::vector<std::thread> threads;
   for (int p = 0; p < producers; p++)
      threads.emplace_back([&, p] {
         for (int i = 0; i < per; i++) {
            items[p][i] = p * per + i;
            tq_enqueue(q, &items[p][i]);
         }
      });
   std::vector<int> next(producers, 0);
   for (int k = 0; k < producers * per; k++) {
      ASSERT_EQ(SDL_SemWait(q->semaphore), 0);
      int v = *static_cast<int*>(tq_dequeue(q));
      int p = v / per;
      EXPECT_EQ(v % per, next[p]++);
   }
   for (std::thread& t : threads)
      t.join();
   EXPECT_NE(SDL_SemTryWait(q->semaphore), 0);
   tq_free(q);
}

// Jobs that record when they start and then hold their worker until released.
static struct {
   std::mutex lock;
   std::vector<int> started;
   std::atomic<int> finished{0};
   SDL_sem* release = nullptr;
} jobs;

static int job_hold(void* data) {
   {
      std::lock_guard<std::mutex> l(jobs.lock);
      jobs.started.push_back((int)(intptr_t)data);
   }
   SDL_SemWait(jobs.release);
   jobs.finished++;
   return 0;
}

static size_t startedCount(void) {
   std::lock_guard<std::mutex> l(jobs.lock);
   return jobs.started.size();
}

// The pool is one per process: these steps run in order on the same pool.
TEST(Threadpool, LifeOfThePool) {
   const int maxthreads = SDL_GetCPUCount() + 1;
   jobs.release = SDL_CreateSemaphore(0);
   // Quiet spells of 50 ms rather than half a second: the pool's rule, not its clock, is tested.
   threadpool_idleTimeout = 50;

   // Before any job: the handler waits, no worker exists; a second start only warns.
   threadpool_init();
   ASSERT_TRUE(waitFor([] { return countThreads("threadpool_hand") == 1; }));
   EXPECT_EQ(countThreads("threadpool_work"), 0);
   log_copy(1);
   threadpool_init();
   EXPECT_NE(strstr(log_copyText(stderr), "Threadpool has already been initialized!"), nullptr);
   log_copy(0);
   EXPECT_EQ(countThreads("threadpool_hand"), 1);

   // More jobs than workers: the first MAXTHREADS run at once, the rest wait.
   const int extra = 3, total = maxthreads + extra;
   for (int i = 0; i < total; i++)
      ASSERT_EQ(threadpool_submit(job_hold, (void*)(intptr_t)i), 0);
   ASSERT_TRUE(waitFor([&] { return startedCount() == (size_t)maxthreads; }));
   {
      std::lock_guard<std::mutex> l(jobs.lock);
      std::vector<int> first = jobs.started;
      std::sort(first.begin(), first.end());
      for (int i = 0; i < maxthreads; i++)
         EXPECT_EQ(first[i], i);
   }
   EXPECT_EQ(countThreads("threadpool_work"), maxthreads);

   // Each worker set free takes the next job in submission order.
   for (int i = 0; i < extra; i++) {
      SDL_SemPost(jobs.release);
      ASSERT_TRUE(waitFor([&] { return startedCount() == (size_t)(maxthreads + i + 1); }));
      std::lock_guard<std::mutex> l(jobs.lock);
      EXPECT_EQ(jobs.started.back(), maxthreads + i);
   }
   for (int i = 0; i < maxthreads; i++)
      SDL_SemPost(jobs.release);
   ASSERT_TRUE(waitFor([&] { return jobs.finished.load() == total; }));
   EXPECT_LE(countThreads("threadpool_work"), maxthreads);

   // Quiet: idle workers end, one per quiet spell, until none is left.
   ASSERT_TRUE(waitFor([] { return countThreads("threadpool_work") == 0; }, 30 + maxthreads));
   EXPECT_EQ(countThreads("threadpool_hand"), 1);

   // A later job starts a stopped worker on a new thread.
   SDL_SemPost(jobs.release);
   ASSERT_EQ(threadpool_submit(job_hold, (void*)(intptr_t)total), 0);
   ASSERT_TRUE(waitFor([&] { return jobs.finished.load() == total + 1; }));
   {
      std::lock_guard<std::mutex> l(jobs.lock);
      EXPECT_EQ(jobs.started.back(), total);
   }
   ASSERT_TRUE(waitFor([] { return countThreads("threadpool_work") == 0; }));
}
