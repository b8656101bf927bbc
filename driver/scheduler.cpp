#include "scheduler.hpp"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <deque>
#include <optional>
#include <thread>

#include "child_process.hpp"
#include "orphan_reaper.hpp"
#include "protocol_codec.hpp"

namespace quor::driver {
namespace {

using Clock = std::chrono::steady_clock;

enum class Phase : std::uint8_t {
  handshake,  ///< waiting for the version message
  metadata,   ///< waiting for test_metadata
  idle,       ///< ready for a case
  running,    ///< waiting for test_results
};

/// The most one pipe is read in one turn of the loop, so that a server
/// flooding a pipe cannot keep the client from its deadlines.
constexpr std::size_t read_budget = std::size_t{1} << 20;

/// The longest the loop sleeps without telling the reporters.
constexpr int quiet_period_ms = 100;

/// At most this many turns in a row look for answers without waiting in
/// ppoll, the only place where the interrupt signals are let in.
constexpr unsigned max_turns_without_ppoll = 32;

/// How long a server that closed its output may take to end by itself.
constexpr std::chrono::milliseconds ending_grace{200};

std::string seconds(std::chrono::milliseconds ms) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f s", static_cast<double>(ms.count()) / 1000);
  return text;
}

struct Server {
  std::optional<ChildProcess> proc;
  Phase phase = Phase::handshake;
  Bytes out;
  std::string err;
  std::uint64_t err_dropped = 0;
  int signal = 0;  ///< the signal its case died of
  std::optional<PlanItem> item;
  Clock::time_point started{};
  Clock::time_point deadline = Clock::time_point::max();
  /// This turn's poll proved the standard-error pipe holds nothing more
  /// that was written before the answer now in `out` (see turn()).
  bool err_settled = false;
  /// A request went out since the output was last read.
  bool asked = false;
};

}  // namespace

struct Session::State {
  SessionOptions options;
  std::vector<Server> servers;
  std::vector<std::string> names;
  bool have_names = false;
  int interrupted_by = 0;
  std::string error;

  // Set by run().
  Reporter* reporter = nullptr;
  const std::vector<std::string>* run_names = nullptr;
  std::deque<PlanItem> queue;
  std::size_t running = 0;
  bool stopping = false;
  bool fail_fast_stop = false;

  // Reused by every turn of the loop.
  std::vector<pollfd> fds;
  enum class Pipe : std::uint8_t { output, error, exit };
  std::vector<std::pair<Server*, Pipe>> owners;
  std::vector<pid_t> server_pids;
  unsigned turns_without_ppoll = 0;

  std::vector<std::string> argv() const {
    std::vector<std::string> a = options.command;
    a.emplace_back("--listen=-");
    return a;
  }

  Clock::time_point deadlineFrom(Clock::time_point now) const {
    return options.timeout.count() > 0 ? now + options.timeout : Clock::time_point::max();
  }

  std::string program() const { return options.command.empty() ? std::string() : options.command[0]; }

  bool startServer(Server& s) {
    std::string why;
    s.proc = ChildProcess::start(argv(), why);
    s.phase = Phase::handshake;
    s.out.clear();
    s.err.clear();
    s.err_dropped = 0;
    s.signal = 0;
    s.item.reset();
    s.deadline = deadlineFrom(Clock::now());
    if (!s.proc) fail(why);
    return s.proc.has_value();
  }

  void fail(std::string why) {
    if (error.empty()) error = std::move(why);
  }

  /// The server's error, with what it wrote to standard error.
  void failServer(Server& s, const std::string& why) {
    drainErr(s);
    std::string text = program() + ": " + why;
    if (!s.err.empty()) text += "\nits standard error:\n" + s.err;
    fail(text);
  }

  /// Keeps the tail and the byte before it (to tell whether the tail starts
  /// a line); up to twice as much is held, so that cutting the front is rare.
  void keepErr(Server& s, const char* data, std::size_t n) {
    const std::size_t keep = options.stderr_tail + 1;
    if (n >= keep) {
      s.err_dropped += s.err.size() + (n - keep);
      s.err.assign(data + (n - keep), keep);
      return;
    }
    s.err.append(data, n);
    if (s.err.size() > 2 * keep) cutErr(s, s.err.size() - keep);
  }

  static void cutErr(Server& s, std::size_t n) {
    s.err_dropped += n;
    s.err.erase(0, n);
  }

  /// The kept tail; from the start of a line when its front was cut.
  void trimErr(Server& s) const {
    const std::size_t tail = options.stderr_tail;
    if (s.err.size() <= tail) return;
    cutErr(s, s.err.size() - tail - 1);
    const std::size_t line_end = s.err.find('\n');
    cutErr(s, line_end == std::string::npos ? 1 : line_end + 1);
  }

  /// "its server exited with status 3", "its server killed by signal 11
  /// (SIGSEGV)": the signal its fatal-signal handler named, not the abort
  /// with which the handler ends the process.
  std::string endingNote(Server& s, ChildEnding ending) {
    if (!ending.exited && ending.signal == SIGABRT) {
      if (const int named = faultSignalNamedIn(s.err); named != 0) ending.signal = named;
    }
    s.signal = ending.exited ? 0 : ending.signal;
    return "its server " + ending.describe();
  }

  /// After a server was reaped: the zombies of what it left behind too.
  void serverReaped() {
    if (!options.end_orphans) return;
    server_pids.clear();
    for (const Server& s : servers) {
      if (s.proc && !s.proc->reaped()) server_pids.push_back(s.proc->pid());
    }
    reapOrphans(server_pids);
  }

  /// Reads a pipe until it is empty (a short read), ends, or the budget is
  /// spent; answers false only in the last case.
  template <class Sink>
  static bool readPipe(int fd, std::size_t budget, bool& ended, Sink sink) {
    char chunk[65536];
    while (budget > 0) {
      const ssize_t n = ::read(fd, chunk, sizeof chunk < budget ? sizeof chunk : budget);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno == EAGAIN) return true;
      if (n <= 0) {
        ended = true;
        return true;
      }
      sink(chunk, static_cast<std::size_t>(n));
      budget -= static_cast<std::size_t>(n);
      // A short read took all the pipe held: spare the read that says so.
      if (static_cast<std::size_t>(n) < sizeof chunk) return true;
    }
    return false;
  }

  /// Answers whether the pipe was emptied (or is gone).
  bool readErr(Server& s, std::size_t budget) {
    if (!s.proc || s.proc->errorFd() < 0) return true;
    bool ended = false;
    const bool emptied =
        readPipe(s.proc->errorFd(), budget, ended, [&](const char* d, std::size_t n) { keepErr(s, d, n); });
    if (ended) s.proc->closeError();
    return emptied;
  }

  /// Whatever is already in the standard-error pipe. A server writes a case's
  /// messages before its answer, so once the answer is read they are all here.
  void drainErr(Server& s) { readErr(s, SIZE_MAX); }

  void readOut(Server& s) {
    if (!s.proc || s.proc->outputFd() < 0) return;
    bool ended = false;
    readPipe(s.proc->outputFd(), read_budget, ended,
             [&](const char* d, std::size_t n) { s.out.insert(s.out.end(), d, d + n); });
    if (ended) s.proc->closeOutput();
  }

  bool outputClosed(const Server& s) const { return s.proc->outputFd() < 0; }

  /// Whether the server has ended, or at least closed its output.
  bool gone(Server& s) {
    if (s.proc->exitFd() < 0) s.proc->tryReap();  // no pidfd to tell
    return s.proc->reaped() || outputClosed(s);
  }

  /// Ends a server that has ended or closed its output: lets it finish
  /// dying, then reaps it.
  std::string endGone(Server& s) {
    const auto give_up = Clock::now() + ending_grace;
    std::optional<ChildEnding> ending;
    while (!(ending = s.proc->tryReap()) && Clock::now() < give_up) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    drainErr(s);
    if (!ending) s.proc->killAndReap();
    serverReaped();
    if (ending) return endingNote(s, *ending);
    return "its server closed its standard output and was killed";
  }

  /// Ends the server's case. A server that answered gets its next case
  /// before the reporters see this one, so it works while they write.
  void report(Server& s, Outcome outcome, Flags flags, std::string note, bool answered) {
    CaseResult result;
    result.item = *s.item;
    result.name = (*run_names)[s.item->index];
    result.outcome = outcome;
    result.flags = flags;
    result.time = Clock::now() - s.started;
    result.note = std::move(note);
    result.signal = std::exchange(s.signal, 0);
    trimErr(s);
    result.stderr_text = std::move(s.err);
    result.stderr_dropped = s.err_dropped;
    s.err.clear();
    s.err_dropped = 0;
    s.item.reset();
    s.phase = Phase::idle;
    s.deadline = Clock::time_point::max();
    --running;
    if (options.fail_fast && isBad(outcome) && !stopping) {
      stopping = true;
      fail_fast_stop = true;
    }
    if (answered) dispatch(s);
    reporter->caseFinished(result);
  }

  /// A case that ended without an answer: report it and start a new server.
  void reportAndRestart(Server& s, Outcome outcome, std::string note) {
    s.proc->killAndReap();
    drainErr(s);
    serverReaped();
    report(s, outcome, {}, std::move(note), false);
    s.proc.reset();
    if (!stopping && !queue.empty()) startServer(s);
  }

  void advance(Server& s, Clock::time_point now) {
    if (!s.proc) return;
    switch (s.phase) {
      case Phase::handshake:
      case Phase::metadata: {
        const bool version = s.phase == Phase::handshake;
        Framed f = takeMessage(s.out, version ? version_answer : metadata_answer);
        if (f.state == Framing::malformed) return failServer(s, f.error);
        if (f.state == Framing::complete) {
          if (version) {
            if (std::string bad = checkVersion(f.body); !bad.empty()) return failServer(s, bad);
            s.phase = Phase::idle;
            s.deadline = Clock::time_point::max();
          } else {
            Metadata meta = decodeMetadata(f.body);
            if (!meta.error.empty()) return failServer(s, meta.error);
            names = std::move(meta.names);
            have_names = true;
            s.phase = Phase::idle;
            s.deadline = Clock::time_point::max();
          }
          return advance(s, now);
        }
        if (gone(s)) {
          const std::string ending = endGone(s);
          return failServer(s, std::string("ended before its ") + (version ? "version message" : "test_metadata") +
                                   " (" + ending + ")");
        }
        if (now >= s.deadline) {
          return failServer(s, std::string("sent no ") + (version ? "version message" : "test_metadata") + " within " +
                                   seconds(options.timeout));
        }
        return;
      }
      case Phase::running: {
        Framed f = takeMessage(s.out, results_answer);
        if (f.state == Framing::malformed) return reportAndRestart(s, Outcome::broken, f.error);
        if (f.state == Framing::complete) {
          Results r = decodeResults(f.body, s.item->index);
          if (!r.error.empty()) return reportAndRestart(s, Outcome::broken, r.error);
          if (!s.out.empty()) {
            return reportAndRestart(s, Outcome::broken,
                                    std::to_string(s.out.size()) + " bytes followed test_results unasked");
          }
          if (!s.err_settled) drainErr(s);
          return report(s, outcomeOf(r.flags), r.flags, {}, true);
        }
        if (gone(s)) {
          std::string note = endGone(s);
          return reportAndRestart(s, Outcome::crashed, std::move(note));
        }
        if (now >= s.deadline) {
          return reportAndRestart(s, Outcome::timed_out,
                                  "still running after " + seconds(options.timeout) + "; killed with its server");
        }
        return;
      }
      case Phase::idle:
        if (!s.out.empty()) return failServer(s, std::to_string(s.out.size()) + " bytes arrived unasked");
        if (gone(s)) return failServer(s, "ended between cases (" + endGone(s) + ")");
        // What it writes between cases belongs to no case.
        s.err.clear();
        return;
    }
  }

  void dispatch(Server& s) {
    if (!s.proc || s.phase != Phase::idle || stopping || queue.empty() || !error.empty()) return;
    s.item = queue.front();
    queue.pop_front();
    s.phase = Phase::running;
    s.err.clear();
    s.err_dropped = 0;
    ++running;
    reporter->caseStarted(*s.item);
    s.started = Clock::now();
    s.deadline = deadlineFrom(s.started);
    // A server that cannot take the request has gone or stopped reading:
    // its closed output or the deadline tells which.
    s.proc->write(runTestRequest(s.item->index));
    s.asked = true;
  }

  /// A short case is often answered by the time the request's write returns
  /// (the server runs on this CPU as soon as it is woken): one read then
  /// takes the answer, and the turn needs no ppoll. Answers whether a server
  /// has something to move on with.
  bool takeReadyAnswers() {
    if (++turns_without_ppoll > max_turns_without_ppoll) return false;
    bool answered = false;
    for (Server& s : servers) {
      if (!s.asked || !s.proc) continue;
      s.asked = false;
      s.err_settled = false;
      readOut(s);
      // An answer, or the end of the output: either moves the server on.
      answered = answered || !s.out.empty() || s.proc->outputFd() < 0;
    }
    return answered;
  }

  /// One turn: wait for a pipe or a deadline, read, then move every server on.
  void turn() {
    if (takeReadyAnswers()) return moveOn();
    turns_without_ppoll = 0;
    fds.clear();
    owners.clear();
    Clock::time_point wake = Clock::time_point::max();
    for (Server& s : servers) {
      if (!s.proc) continue;
      if (s.proc->outputFd() >= 0) {
        fds.push_back({s.proc->outputFd(), POLLIN, 0});
        owners.emplace_back(&s, Pipe::output);
      }
      if (s.proc->errorFd() >= 0) {
        fds.push_back({s.proc->errorFd(), POLLIN, 0});
        owners.emplace_back(&s, Pipe::error);
      }
      // Its exit, seen even while a process it started holds its pipes.
      if (s.proc->exitFd() >= 0) {
        fds.push_back({s.proc->exitFd(), POLLIN, 0});
        owners.emplace_back(&s, Pipe::exit);
      }
      if (s.deadline < wake) wake = s.deadline;
    }
    // Woken at least every quiet_period, so reporters can write what they hold.
    long wait_ms = quiet_period_ms;
    if (wake != Clock::time_point::max()) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(wake - Clock::now()).count();
      wait_ms = left < 0 ? 0 : left > quiet_period_ms ? quiet_period_ms : left;
    }
    const timespec wait{wait_ms / 1000, (wait_ms % 1000) * 1000000L};
    const int ready = ::ppoll(fds.data(), fds.size(), &wait, options.interrupts.wait_mask);
    if (options.interrupts.signal != nullptr && *options.interrupts.signal != 0) {
      interrupted_by = *options.interrupts.signal;
      return;
    }
    if (ready == 0 && reporter != nullptr) reporter->quiet();
    if (ready < 0 && errno != EINTR) {
      fail(std::string("ppoll failed: ") + std::strerror(errno));
      return;
    }
    // A server writes a case's standard error before its answer, and poll
    // looks at each server's output before its standard error in one pass.
    // So when the output was empty before and poll saw bytes there (the
    // answer's first), whatever that case wrote was in the standard-error
    // pipe when poll looked at it: reading it empty here settles it, and the
    // answer needs no further read of that pipe.
    for (Server& s : servers) {
      s.err_settled = false;
      s.asked = false;
    }
    for (std::size_t i = 0; ready > 0 && i < fds.size(); ++i) {
      auto [s, pipe] = owners[i];
      if (pipe == Pipe::output) {
        const bool fresh = s->out.empty() && (fds[i].revents & POLLIN) != 0;
        if (fds[i].revents != 0) readOut(*s);
        s->err_settled = fresh;
      } else if (pipe == Pipe::error && fds[i].revents != 0) {
        s->err_settled = readErr(*s, read_budget) && s->err_settled;
      } else if (pipe == Pipe::exit && fds[i].revents != 0) {
        // It wrote all it will: take the rest of its answer and its
        // standard error before its ending is judged.
        readOut(*s);
        drainErr(*s);
        s->proc->tryReap();
      }
    }
    moveOn();
  }

  /// Moves every server on from what has been read.
  void moveOn() {
    const auto now = Clock::now();
    for (Server& s : servers) {
      if (!error.empty()) return;
      advance(s, now);
      dispatch(s);
    }
  }

  bool stopped() const { return interrupted_by != 0 || !error.empty(); }

  /// Asks every server to exit, then reaps them; a server that lingers is
  /// killed.
  void closeAll(bool politely) {
    for (Server& s : servers) {
      if (!s.proc) continue;
      if (politely) s.proc->write(exitRequest());
      s.proc->closeInput();
    }
    const auto give_up = Clock::now() + std::chrono::seconds(1);
    for (Server& s : servers) {
      if (!s.proc) continue;
      if (politely) {
        // Its output ends as it exits, unless a process it started holds
        // it: its exit tells then.
        for (bool ended = false; !ended && s.proc->outputFd() >= 0 && !s.proc->tryReap() && Clock::now() < give_up;) {
          pollfd p[2] = {{s.proc->outputFd(), POLLIN, 0}, {s.proc->exitFd(), POLLIN, 0}};
          if (::poll(p, 2, 10) > 0 && p[0].revents != 0) {
            readPipe(p[0].fd, read_budget, ended, [](const char*, std::size_t) {});
          }
        }
        while (!s.proc->tryReap() && Clock::now() < give_up) std::this_thread::sleep_for(std::chrono::microseconds(50));
      }
      s.proc->killAndReap();
      s.proc.reset();
    }
    if (options.end_orphans) endOrphans();
  }
};

Session::Session(SessionOptions options) : state_(std::make_unique<State>()) {
  state_->options = std::move(options);
  if (state_->options.jobs == 0) state_->options.jobs = 1;
}

Session::~Session() { state_->closeAll(false); }

int Session::interruptedBy() const { return state_->interrupted_by; }

std::string Session::open(std::vector<std::string>& names) {
  State& st = *state_;
  st.servers.resize(1);
  Server& s = st.servers[0];
  if (!st.startServer(s)) return st.error;
  bool asked = false;
  while (!st.stopped() && !st.have_names) {
    st.turn();
    if (!asked && s.phase == Phase::idle && st.error.empty()) {
      s.phase = Phase::metadata;
      s.deadline = st.deadlineFrom(Clock::now());
      s.proc->write(queryMetadataRequest());
      asked = true;
    }
  }
  if (st.stopped()) st.closeAll(false);
  names = st.names;
  return st.error;
}

RunEnd Session::run(const std::vector<PlanItem>& plan, const std::vector<std::string>& names, Reporter& reporter) {
  State& st = *state_;
  const auto began = Clock::now();
  st.reporter = &reporter;
  st.run_names = &names;
  st.queue.assign(plan.begin(), plan.end());

  const std::size_t wanted = std::min<std::size_t>(st.options.jobs, plan.size());
  while (st.servers.size() < wanted && st.error.empty()) {
    st.servers.emplace_back();
    st.startServer(st.servers.back());
  }
  for (Server& s : st.servers) st.dispatch(s);
  while (!st.stopped() && (st.running > 0 || (!st.stopping && !st.queue.empty()))) st.turn();

  RunEnd end;
  end.not_run = st.queue.size() + st.running;
  st.closeAll(!st.stopped());
  end.wall = Clock::now() - began;
  end.interrupted_by = st.interrupted_by;
  end.fail_fast_stop = st.fail_fast_stop;
  end.error = st.error;
  reporter.runFinished(end);
  return end;
}

}  // namespace quor::driver
