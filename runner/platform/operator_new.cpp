// The process's operator new and delete, over the C heap. The only change to
// the standard ones: memory that cannot be had is a panic that says how much
// was asked for, never std::bad_alloc. The runner builds without exceptions,
// and under memory exhaustion the exception itself could not be allocated, so
// a throw would end in std::terminate instead of a report.
//
// AddressSanitizer brings its own operator new, which reports exhaustion
// itself; builds with it keep that one.
#include <cstdlib>
#include <new>
#include <string_view>

#include "frame_text.hpp"
#include "quor/panic.hpp"

#if defined(__SANITIZE_ADDRESS__)
#define QUOR_OWN_OPERATOR_NEW 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUOR_OWN_OPERATOR_NEW 0
#endif
#endif
#ifndef QUOR_OWN_OPERATOR_NEW
#define QUOR_OWN_OPERATOR_NEW 1
#endif

#if QUOR_OWN_OPERATOR_NEW
namespace {

[[noreturn]] void outOfMemory(std::size_t size) {
  // Built on the stack: the heap has just said no.
  constexpr std::string_view head = "out of memory: could not get ";
  constexpr std::string_view tail = " bytes";
  char message[head.size() + quor::platform::detail::max_number_text + tail.size()];
  std::size_t len = head.copy(message, head.size());
  len += quor::platform::detail::formatDecimal(message + len, size);
  len += tail.copy(message + len, tail.size());
  quor::panic({message, len});
}

void* heap(std::size_t size) noexcept { return std::malloc(size != 0 ? size : 1); }

void* alignedHeap(std::size_t size, std::align_val_t alignment) noexcept {
  const auto align = static_cast<std::size_t>(alignment);
  if (size > SIZE_MAX - align) return nullptr;
  // aligned_alloc wants a multiple of the alignment.
  const std::size_t rounded = size != 0 ? (size + align - 1) / align * align : align;
  return std::aligned_alloc(align, rounded);
}

}  // namespace

void* operator new(std::size_t size) {
  if (void* p = heap(size)) return p;
  outOfMemory(size);
}
void* operator new[](std::size_t size) {
  if (void* p = heap(size)) return p;
  outOfMemory(size);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
  if (void* p = alignedHeap(size, alignment)) return p;
  outOfMemory(size);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  if (void* p = alignedHeap(size, alignment)) return p;
  outOfMemory(size);
}

// The nothrow forms answer nullptr, as they promise.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return heap(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return heap(size); }
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return alignedHeap(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return alignedHeap(size, alignment);
}

void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
#endif
