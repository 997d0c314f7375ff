// Array: the program's one growable sequence. The handle is a plain pointer to
// element 0, so it indexes like an ordinary array; a header of two 64-bit words
// (capacity, then size) sits just before element 0.
//
// The interface is typed: elements are constructed, moved and destroyed as C++
// objects, so records holding std::string are safe in an Array. New elements are
// value-initialised. A null handle is an array not created yet: its size is 0 and
// freeing it does nothing; any other operation on it is the fatal "NULL array!".
#pragma once
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <new>
#include <type_traits>
#include <utility>

#include "log.hpp"

struct _private_container {
   uint64_t _reserved;  // capacity, at least 1
   uint64_t _size;      // elements in use
};
static_assert(sizeof(_private_container) == 16);

#define _array_assert(cond, msg) \
   do {                          \
      if (!(cond))               \
         ERR("%s", msg);         \
   } while (0)

template <typename T>
inline _private_container* _array_header(const T* a) {
   return reinterpret_cast<_private_container*>(const_cast<char*>(reinterpret_cast<const char*>(a)) -
                                                sizeof(_private_container));
}

template <typename T>
inline T* _array_elems(_private_container* c) {
   return reinterpret_cast<T*>(reinterpret_cast<char*>(c) + sizeof(_private_container));
}

// Allocates a block with room for `cap` elements; stops the program when memory is gone.
inline _private_container* _array_alloc_block(size_t cap, size_t elem) {
   if (cap > (SIZE_MAX - sizeof(_private_container)) / (elem ? elem : 1))
      ERR("%s", "Array too large");
   void* p = malloc(sizeof(_private_container) + cap * elem);
   if (p == nullptr)
      ERR("%s", "Out of Memory");
   return static_cast<_private_container*>(p);
}

// Moves the elements of `a` into a new block of capacity `cap` and frees the old one.
template <typename T>
inline T* _array_realloc(T* a, size_t cap) {
   _private_container* old = _array_header(a);
   size_t n = old->_size;
   if constexpr (std::is_trivially_copyable_v<T>) {
      void* p = realloc(old, sizeof(_private_container) + cap * sizeof(T));
      if (p == nullptr)
         ERR("%s", "Out of Memory");
      auto* c = static_cast<_private_container*>(p);
      c->_reserved = cap;
      return _array_elems<T>(c);
   } else {
      _private_container* c = _array_alloc_block(cap, sizeof(T));
      c->_reserved = cap;
      c->_size = n;
      T* dst = _array_elems<T>(c);
      for (size_t i = 0; i < n; i++) {
         new (dst + i) T(std::move(a[i]));
         a[i].~T();
      }
      free(old);
      return dst;
   }
}

template <typename T>
inline T* array_create_size(size_t n) {
   size_t cap = n > 0 ? n : 1;
   _private_container* c = _array_alloc_block(cap, sizeof(T));
   c->_reserved = cap;
   c->_size = 0;
   return _array_elems<T>(c);
}

template <typename T>
inline T* array_create() {
   return array_create_size<T>(1);
}

template <typename T>
inline int array_size(const T* a) {
   if (a == nullptr)
      return 0;
   return static_cast<int>(_array_header(a)->_size);
}

template <typename T>
inline size_t array_reserved(const T* a) {
   _array_assert(a != nullptr, "NULL array!");
   return _array_header(a)->_reserved;
}

// Appends one value-initialised element and returns its address.
template <typename T>
inline T* _array_grow_helper(T** a) {
   _array_assert(a != nullptr && *a != nullptr, "NULL array!");
   _private_container* c = _array_header(*a);
   if (c->_size == c->_reserved) {
      *a = _array_realloc(*a, c->_reserved * 2);
      c = _array_header(*a);
   }
   T* e = *a + c->_size;
   new (e) T();
   c->_size++;
   return e;
}

template <typename T>
inline T& array_grow(T** a) {
   return *_array_grow_helper(a);
}

template <typename T, typename U>
inline void array_push_back(T** a, U&& value) {
   T* e = _array_grow_helper(a);
   *e = std::forward<U>(value);
}

// Removes the elements in [first, last), keeping the order of the rest.
template <typename T>
inline void _array_erase_helper(T** a, T* first, T* last) {
   if (first == last)
      return;
   _array_assert(a != nullptr && *a != nullptr, "NULL array!");
   _private_container* c = _array_header(*a);
   T* end = *a + c->_size;
   _array_assert(first >= *a && last <= end && first < last, "Invalid iterators passed to array erase");
   T* out = std::move(last, end, first);
   for (T* p = out; p < end; p++)
      p->~T();
   c->_size -= static_cast<uint64_t>(last - first);
}

template <typename T>
inline void array_erase(T** a, T* first, T* last) {
   _array_erase_helper(a, first, last);
}

// Reduces the capacity to the size (to 1 when empty).
template <typename T>
inline void _array_shrink_helper(T** a) {
   _array_assert(a != nullptr && *a != nullptr, "NULL array!");
   _private_container* c = _array_header(*a);
   size_t cap = c->_size > 0 ? c->_size : 1;
   if (cap == c->_reserved)
      return;
   *a = _array_realloc(*a, cap);
}

template <typename T>
inline void array_shrink(T** a) {
   _array_shrink_helper(a);
}

template <typename T>
inline T* _array_copy_helper(const T* a) {
   _array_assert(a != nullptr, "NULL array!");
   size_t n = _array_header(a)->_size;
   _array_assert(n <= (size_t)INT_MAX, "new_size <= (size_t)INT_MAX");
   T* b = array_create_size<T>(n);
   for (size_t i = 0; i < n; i++)
      new (b + i) T(a[i]);
   _array_header(b)->_size = n;
   return b;
}

template <typename T>
inline T* array_copy(const T* a) {
   return _array_copy_helper(a);
}

template <typename T>
inline void _array_free_helper(T* a) {
   if (a == nullptr)
      return;
   _private_container* c = _array_header(a);
   if constexpr (!std::is_trivially_destructible_v<T>) {
      for (size_t i = 0; i < c->_size; i++)
         a[i].~T();
   }
   free(c);
}

template <typename T>
inline void array_free(T* a) {
   _array_free_helper(a);
}

// Removes every element, keeping the capacity.
template <typename T>
inline void array_clear(T* a) {
   _array_assert(a != nullptr, "NULL array!");
   _private_container* c = _array_header(a);
   if constexpr (!std::is_trivially_destructible_v<T>) {
      for (size_t i = 0; i < c->_size; i++)
         a[i].~T();
   }
   c->_size = 0;
}

template <typename T>
inline T* array_begin(T* a) {
   _array_assert(a != nullptr, "NULL array!");
   return a;
}
template <typename T>
inline T* array_end(T* a) {
   _array_assert(a != nullptr, "NULL array!");
   return a + _array_header(a)->_size;
}
template <typename T>
inline T& array_front(T* a) {
   _array_assert(a != nullptr, "NULL array!");
   return a[0];
}
template <typename T>
inline T& array_back(T* a) {
   _array_assert(a != nullptr, "NULL array!");
   return a[_array_header(a)->_size - 1];
}
