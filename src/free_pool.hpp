// Freed records kept for reuse, so that a busy game step allocates nothing:
// `take` gives back a kept record (none when the pool is empty), `give` keeps
// one unless `Max` are kept already, in which case it deletes it. Whatever the
// pool still holds is deleted with it, or by `clear`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

template <typename T, size_t Max = SIZE_MAX>
class FreePool {
 public:
   FreePool() = default;
   FreePool(const FreePool&) = delete;
   FreePool& operator=(const FreePool&) = delete;
   ~FreePool() { clear(); }

   T* take() {
      if (kept_.empty())
         return nullptr;
      T* t = kept_.back();
      kept_.pop_back();
      return t;
   }
   // True when the record was kept, false when it was deleted.
   bool give(T* t) {
      if (kept_.size() >= Max) {
         delete t;
         return false;
      }
      kept_.push_back(t);
      return true;
   }
   bool full() const { return kept_.size() >= Max; }
   void clear() {
      for (T* t : kept_)
         delete t;
      kept_.clear();
   }

 private:
   std::vector<T*> kept_;
};
