/// @file
/// The one path for programmer errors: an index out of contract, an integer
/// that would wrap, code that must not be reached. Each ends the process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "quor/export.hpp"

namespace quor {

/// Ends the process: hands message to the panic handler, which by default
/// writes "thread {tid} panic: {message}" to standard error, then aborts
/// (SIGABRT). A panic inside a panic writes "Panicked during a panic.
/// Aborting." and aborts at once.
[[noreturn]] QUOR_API void panic(std::string_view message);

/// Receives every panic of the process. The default writes the panic line
/// and aborts; a host such as the self-checking executable installs one that
/// also writes traces. The handler must not return; if it does, the process
/// aborts.
using PanicHandler = void (*)(std::string_view message);
/// Installs handler for every later panic of the process; nullptr puts the
/// default back.
QUOR_API void setPanicHandler(PanicHandler handler);

/// Panics with "index out of bounds: index {index}, len {len}".
[[noreturn]] QUOR_API void panicOutOfBounds(std::size_t index, std::size_t len);
/// index, checked against len: panics as panicOutOfBounds unless index < len.
constexpr std::size_t checkIndex(std::size_t index, std::size_t len) {
  if (index >= len) panicOutOfBounds(index, len);
  return index;
}

/// Panics with "integer overflow".
[[noreturn]] QUOR_API void panicOverflow();
/// a + b, or a panic with "integer overflow" where the result would not fit
/// in T (checked integer arithmetic; T an integer type).
template <class T>
constexpr T checkedAdd(T a, T b) {
  T r;
  if (__builtin_add_overflow(a, b, &r)) panicOverflow();
  return r;
}
/// a − b, or a panic with "integer overflow" where the result would not fit
/// in T (below 0 for an unsigned T).
template <class T>
constexpr T checkedSub(T a, T b) {
  T r;
  if (__builtin_sub_overflow(a, b, &r)) panicOverflow();
  return r;
}
/// a·b, or a panic with "integer overflow" where the result would not fit
/// in T.
template <class T>
constexpr T checkedMul(T a, T b) {
  T r;
  if (__builtin_mul_overflow(a, b, &r)) panicOverflow();
  return r;
}

/// Panics with "reached unreachable code".
[[noreturn]] QUOR_API void unreachable();

}  // namespace quor
