/*
 * Blocks the interrupt signals, installs a handler that only stores the arriving signal's number,
 * and hands out that number and a wait mask for ppoll: the mask from before the block, with those
 * signals let in.
 */
#include "interrupt.hpp"

namespace quor::driver {
namespace {

volatile std::sig_atomic_t arrived = 0;
sigset_t wait_mask;

void onSignal(int sig) { arrived = sig; }

}  // namespace

bool installInterrupts(Interrupts& interrupts) {
  sigset_t all;
  sigemptyset(&all);
  for (const int sig : interrupt_signals) sigaddset(&all, sig);
  sigset_t before;
  if (::sigprocmask(SIG_BLOCK, &all, &before) != 0) return false;
  wait_mask = before;
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  for (const int sig : interrupt_signals) {
    sigdelset(&wait_mask, sig);
    if (::sigaction(sig, &action, nullptr) != 0) return false;
  }
  interrupts.signal = &arrived;
  interrupts.wait_mask = &wait_mask;
  return true;
}

}  // namespace quor::driver
