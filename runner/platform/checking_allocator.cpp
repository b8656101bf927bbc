#include "checking_allocator.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <span>
#include <string>

#include "frame_text.hpp"
#include "log.hpp"
#include "quor/panic.hpp"
#include "stack_trace.hpp"

#if defined(__SANITIZE_ADDRESS__)
#define QUOR_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUOR_ASAN 1
#endif
#endif
#ifdef QUOR_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace quor::platform {
namespace {

constexpr std::size_t trace_depth = 10;

struct Trace {
  std::array<std::uintptr_t, trace_depth> addresses{};
  std::size_t count = 0;

  std::span<const std::uintptr_t> frames() const { return {addresses.data(), count}; }
};

// The record of one allocation lives in front of the memory it describes, in
// the same block from the C heap: keeping the books takes no memory of its
// own, so an allocation either succeeds whole or answers nullptr.
struct Block {
  Block* previous;  ///< all blocks, live and freed, in allocation order
  Block* next;
  std::size_t offset;     ///< from this record to the caller's memory
  std::size_t len;        ///< the length the caller knows
  std::size_t alignment;  ///< as the caller asked for it
  std::size_t capacity;   ///< bytes behind the caller's address, at least len
  Trace allocated;
  Trace freed;
  bool is_freed;

  std::byte* memory() { return reinterpret_cast<std::byte*>(this) + offset; }
};

// A trace as the "{}" of a message: on lines of its own, starting on a new
// line.
std::string traceText(const Trace& trace) {
  std::string text = "\n";
  text += formatStackTrace(trace.frames());
  return text;
}

std::string hexText(std::uintptr_t value) {
  char text[detail::max_number_text];
  return {text, detail::formatHex(text, value)};
}

void report(std::string message) {
  // The log sink ends the line itself.
  if (!message.empty() && message.back() == '\n') message.pop_back();
  runner::log(testing::LogLevel::err, "gpa", message);
}

void poison(void* memory, std::size_t len) {
  std::memset(memory, 0xaa, len);
#ifdef QUOR_ASAN
  ASAN_POISON_MEMORY_REGION(memory, len);
#endif
}

void release(Block* block) {
#ifdef QUOR_ASAN
  ASAN_UNPOISON_MEMORY_REGION(block->memory(), block->capacity);
#endif
  std::free(block);
}

}  // namespace

struct CheckingAllocator::State {
  std::mutex mutex;
  Block* first = nullptr;
  Block* last = nullptr;
  std::optional<std::size_t> allocations_left;

  void* alloc(std::size_t len, std::size_t alignment, const Trace& trace);
  bool resize(void* memory, std::size_t len, std::size_t alignment, std::size_t new_len, const Trace& trace);
  void free(void* memory, std::size_t len, std::size_t alignment, const Trace& trace);
  bool finish();
  void releaseAll();
  Block& find(void* memory, const char* what);
};

Block& CheckingAllocator::State::find(void* memory, const char* what) {
  // Newest first: memory is mostly given back soon after it was taken.
  for (Block* block = last; block != nullptr; block = block->previous) {
    if (block->memory() == memory) return *block;
  }
  panic(std::string("invalid ") + what + " of address 0x" + hexText(reinterpret_cast<std::uintptr_t>(memory)));
}

void* CheckingAllocator::State::alloc(std::size_t len, std::size_t alignment, const Trace& trace) {
  if (alignment == 0 || (alignment & (alignment - 1)) != 0) return nullptr;
  const std::lock_guard lock(mutex);
  if (allocations_left) {
    if (*allocations_left == 0) return nullptr;
    --*allocations_left;
  }
  // aligned_alloc wants a multiple of the alignment; a zero length still
  // gets memory of its own so that its address identifies it. The record
  // takes whole multiples of the alignment in front.
  const std::size_t align = std::max({alignment, alignof(std::max_align_t), alignof(Block)});
  const std::size_t offset = (sizeof(Block) + align - 1) / align * align;
  if (len > SIZE_MAX - offset - align) return nullptr;
  const std::size_t capacity = std::max<std::size_t>((len + align - 1) / align * align, align);
  void* raw = std::aligned_alloc(align, offset + capacity);
  if (raw == nullptr) return nullptr;
  Block* block = new (raw) Block{last, nullptr, offset, len, alignment, capacity, trace, {}, false};
  (last != nullptr ? last->next : first) = block;
  last = block;
  return block->memory();
}

bool CheckingAllocator::State::resize(void* memory, std::size_t len, std::size_t alignment, std::size_t new_len,
                                      const Trace& trace) {
  const std::lock_guard lock(mutex);
  Block& block = find(memory, "resize");
  if (block.is_freed) {
    report("Double free detected. Allocation: " + traceText(block.allocated) +
           " First free: " + traceText(block.freed) + " Second free: " + traceText(trace));
    return false;
  }
  bool mismatch = false;
  if (len != block.len) {
    report("Allocation size " + std::to_string(block.len) + " bytes does not match resize size " + std::to_string(len) +
           ". Allocation: " + traceText(block.allocated) + " Resize: " + traceText(trace));
    mismatch = true;
  }
  if (alignment != block.alignment) {
    report("Allocation alignment " + std::to_string(block.alignment) + " does not match resize alignment " +
           std::to_string(alignment) + ". Allocation: " + traceText(block.allocated) + " Resize: " + traceText(trace));
    mismatch = true;
  }
  if (mismatch || new_len > block.capacity) return false;
  block.len = new_len;
  return true;
}

void CheckingAllocator::State::free(void* memory, std::size_t len, std::size_t alignment, const Trace& trace) {
  const std::lock_guard lock(mutex);
  Block& block = find(memory, "free");
  if (block.is_freed) {
    report("Double free detected. Allocation: " + traceText(block.allocated) +
           " First free: " + traceText(block.freed) + " Second free: " + traceText(trace));
    return;
  }
  bool mismatch = false;
  if (len != block.len) {
    report("Allocation size " + std::to_string(block.len) + " bytes does not match free size " + std::to_string(len) +
           ". Allocation: " + traceText(block.allocated) + " Free: " + traceText(trace));
    mismatch = true;
  }
  if (alignment != block.alignment) {
    report("Allocation alignment " + std::to_string(block.alignment) + " does not match free alignment " +
           std::to_string(alignment) + ". Allocation: " + traceText(block.allocated) + " Free: " + traceText(trace));
    mismatch = true;
  }
  if (mismatch) return;
  block.freed = trace;
  block.is_freed = true;
  poison(block.memory(), block.capacity);
}

bool CheckingAllocator::State::finish() {
  const std::lock_guard lock(mutex);
  bool leaked = false;
  for (Block* block = first; block != nullptr; block = block->next) {
    if (block->is_freed) continue;
    report("memory address 0x" + hexText(reinterpret_cast<std::uintptr_t>(block->memory())) +
           " leaked: " + traceText(block->allocated));
    leaked = true;
  }
  releaseAll();
  allocations_left.reset();
  return leaked;
}

void CheckingAllocator::State::releaseAll() {
  for (Block* block = first; block != nullptr;) {
    Block* next = block->next;
    release(block);
    block = next;
  }
  first = last = nullptr;
}

CheckingAllocator::CheckingAllocator() : state_(new (state_storage_) State) {
  static_assert(sizeof(State) <= sizeof state_storage_ && alignof(State) <= alignof(std::max_align_t));
}

CheckingAllocator::~CheckingAllocator() {
  state_->releaseAll();
  state_->~State();
}

// The vtable functions are only ever called through the table, never inlined
// into a caller, so the frame above each is the code that asked.
[[gnu::noinline]] void* CheckingAllocator::allocImpl(void* ctx, std::size_t len, std::size_t alignment) {
  Trace trace;
  trace.count = captureStackTrace(trace.addresses, 1);
  return static_cast<State*>(ctx)->alloc(len, alignment, trace);
}

[[gnu::noinline]] bool CheckingAllocator::resizeImpl(void* ctx, void* memory, std::size_t len, std::size_t alignment,
                                                     std::size_t new_len) {
  Trace trace;
  trace.count = captureStackTrace(trace.addresses, 1);
  return static_cast<State*>(ctx)->resize(memory, len, alignment, new_len, trace);
}

[[gnu::noinline]] void CheckingAllocator::freeImpl(void* ctx, void* memory, std::size_t len, std::size_t alignment) {
  Trace trace;
  trace.count = captureStackTrace(trace.addresses, 1);
  static_cast<State*>(ctx)->free(memory, len, alignment, trace);
}

Allocator CheckingAllocator::allocator() {
  static constexpr Allocator::VTable vtable{allocImpl, resizeImpl, freeImpl};
  return {state_, &vtable};
}

CheckingAllocator::Check CheckingAllocator::deinit() { return state_->finish() ? Check::leak : Check::ok; }

void CheckingAllocator::failAfter(std::size_t successful_allocations) {
  const std::lock_guard lock(state_->mutex);
  state_->allocations_left = successful_allocations;
}

}  // namespace quor::platform
