/// @file
/// The general allocator interface: typed arrays that are handed out and given
/// back with their exact length and alignment, and "OutOfMemory" as a value
/// when memory cannot be had. Also an arena that is released as a whole.
#pragma once

#include <cstddef>
#include <new>
#include <span>
#include <type_traits>

#include "quor/error.hpp"
#include "quor/export.hpp"

namespace quor {

/// A handle to an allocator: a context and the table of its operations,
/// copied by value. Every array comes back to the allocator it came from,
/// with the length and alignment it was handed out with. Operations that
/// allocate (rk4Integrate) take one and report OutOfMemory when it refuses.
class Allocator {
 public:
  /// What an allocator implementation provides. `alloc` answers nullptr when
  /// it cannot supply the memory; `resize` answers whether the block could
  /// change its length in place.
  struct VTable {
    /// len bytes aligned to alignment (a power of two), or nullptr.
    void* (*alloc)(void* ctx, std::size_t len, std::size_t alignment);
    /// Whether the block at memory, len bytes long, now has the length new_len
    /// without moving; false leaves it as it was.
    bool (*resize)(void* ctx, void* memory, std::size_t len, std::size_t alignment, std::size_t new_len);
    /// Takes back a block with the length and alignment it was handed out with.
    void (*free)(void* ctx, void* memory, std::size_t len, std::size_t alignment);
  };

  /// The implementation's own state, passed to every operation; nullptr for
  /// the heap.
  void* ctx;
  /// The operations; must outlive every copy of the handle.
  const VTable* vtable;

  /// n default-initialised values of T, or OutOfMemory (also when n·sizeof(T)
  /// does not fit in a size).
  template <class T>
  Result<std::span<T>> alloc(std::size_t n) const {
    static_assert(std::is_trivially_destructible_v<T>, "allocator arrays hold plain values");
    std::size_t bytes;
    if (__builtin_mul_overflow(n, sizeof(T), &bytes)) return OutOfMemory;
    void* memory = vtable->alloc(ctx, bytes, alignof(T));
    if (memory == nullptr) return OutOfMemory;
    return std::span<T>(new (memory) T[n], n);
  }

  /// Gives back an array obtained from alloc (or resized) on this allocator.
  template <class T>
  void free(std::span<T> array) const {
    if (array.data() == nullptr) return;
    vtable->free(ctx, array.data(), array.size_bytes(), alignof(T));
  }

  /// Changes the length of an array in place; false when it cannot.
  template <class T>
  bool resize(std::span<T> array, std::size_t new_n) const {
    std::size_t bytes;
    if (__builtin_mul_overflow(new_n, sizeof(T), &bytes)) return false;
    return vtable->resize(ctx, array.data(), array.size_bytes(), alignof(T), bytes);
  }
};

/// The C heap behind the allocator interface (aligned_alloc and free). Every
/// block is aligned to at least alignof(std::max_align_t); resize only ever
/// shrinks in place.
QUOR_API Allocator heapAllocator();

/// An allocator over another that hands out memory from blocks of its own and
/// gives every block back at once, when it is released or destroyed. Frees of
/// single arrays are accepted and ignored.
class QUOR_API Arena {
 public:
  /// An empty arena that takes its blocks (4096 bytes first, each at least
  /// twice the last) from backing.
  explicit Arena(Allocator backing) : backing_(backing) {}
  /// Not copyable: the blocks have one owner.
  Arena(const Arena&) = delete;
  /// Not copyable: the blocks have one owner.
  Arena& operator=(const Arena&) = delete;
  /// Gives every block back, as release does.
  ~Arena() { release(); }

  /// The allocator interface over this arena, valid while the arena lives.
  /// Only the last array of the current block can grow in place.
  Allocator allocator();
  /// Gives every block back to the backing allocator.
  void release();

 private:
  struct Block;
  static void* allocImpl(void* ctx, std::size_t len, std::size_t alignment);
  static bool resizeImpl(void* ctx, void* memory, std::size_t len, std::size_t alignment, std::size_t new_len);
  static void freeImpl(void* ctx, void* memory, std::size_t len, std::size_t alignment);

  Allocator backing_;
  Block* blocks_ = nullptr;
};

}  // namespace quor
