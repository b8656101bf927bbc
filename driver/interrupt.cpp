#include "interrupt.hpp"

namespace quor::driver {
namespace {

volatile std::sig_atomic_t arrived = 0;
sigset_t wait_mask;

void onSignal(int sig) { arrived = sig; }

}  // namespace

bool installInterrupts(Interrupts& interrupts) {
  sigset_t both;
  sigemptyset(&both);
  sigaddset(&both, SIGINT);
  sigaddset(&both, SIGTERM);
  sigset_t before;
  if (::sigprocmask(SIG_BLOCK, &both, &before) != 0) return false;
  wait_mask = before;
  sigdelset(&wait_mask, SIGINT);
  sigdelset(&wait_mask, SIGTERM);
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  if (::sigaction(SIGINT, &action, nullptr) != 0 || ::sigaction(SIGTERM, &action, nullptr) != 0) return false;
  interrupts.signal = &arrived;
  interrupts.wait_mask = &wait_mask;
  return true;
}

}  // namespace quor::driver
