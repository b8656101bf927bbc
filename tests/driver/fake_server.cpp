// A server that breaks the driver protocol in one chosen way, for the
// client's tests: fake_server MODE [ARG] --listen=-. Its two cases are
// "fake.test.a" and "fake.test.b". The modes that start a process of their
// own write its pid to the file ARG; "chatty" writes ARG MiB of standard
// error in each case.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

void put32(Bytes& out, std::uint32_t v) {
  for (int s = 0; s < 32; s += 8) out.push_back(static_cast<std::uint8_t>(v >> s));
}

void send(const Bytes& bytes) {
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
    if (n <= 0) ::_exit(1);
    done += static_cast<std::size_t>(n);
  }
}

Bytes message(std::uint32_t tag, const Bytes& body) {
  Bytes out;
  put32(out, tag);
  put32(out, static_cast<std::uint32_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

Bytes text(std::string_view s) { return Bytes(s.begin(), s.end()); }

Bytes metadata() {
  const std::string strings = std::string(1, '\0') + "fake.test.a" + '\0' + "fake.test.b" + '\0';
  Bytes body;
  put32(body, static_cast<std::uint32_t>(strings.size()));
  put32(body, 2);
  put32(body, 1);
  put32(body, 13);
  put32(body, 0);
  put32(body, 0);
  body.insert(body.end(), strings.begin(), strings.end());
  return message(3, body);
}

/// Reads one request: its tag and, for run_test, the index. False at the end.
bool receive(std::uint32_t& tag, std::uint32_t& index) {
  std::uint8_t head[12];
  std::size_t want = 8, got = 0;
  while (got < want) {
    const ssize_t n = ::read(STDIN_FILENO, head + got, want - got);
    if (n <= 0) return false;
    got += static_cast<std::size_t>(n);
    if (got == 8) {
      std::memcpy(&tag, head, 4);
      if (tag == 5) want = 12;
    }
  }
  if (tag == 5) std::memcpy(&index, head + 8, 4);
  return true;
}

void sleepForever() {
  for (;;) ::pause();
}

/// Starts a process that sleeps holding the server's pipes, in a session of
/// its own or in the server's process group, and notes its pid.
void startSleeper(const char* pid_file, bool own_session) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (own_session) ::setsid();
    sleepForever();
  }
  const std::string text = std::to_string(pid);
  FILE* f = std::fopen(pid_file, "w");
  if (f == nullptr) ::_exit(1);
  std::fputs(text.c_str(), f);
  std::fclose(f);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  const char* mode_arg = argc > 3 ? argv[2] : "";
  const char* pid_file = mode_arg;
  if (mode == "sleeper_at_start") startSleeper(pid_file, false);
  if (mode == "silent") sleepForever();
  if (mode == "wrong_version") {
    send(message(0, text("0.12.9")));
    sleepForever();
  }
  if (mode == "garbage") {
    send(text("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"));
    sleepForever();
  }
  send(message(0, text("0.13.0")));
  std::uint32_t tag = 0, index = 0;
  while (receive(tag, index)) {
    if (tag == 0) return 0;
    if (tag == 4) {
      send(metadata());
      continue;
    }
    Bytes body;
    if (mode == "close_output") {
      ::close(STDOUT_FILENO);
      sleepForever();
    } else if (mode == "setsid_sleeper_then_hang") {
      startSleeper(pid_file, true);
      sleepForever();
    } else if (mode == "sleeper_then_exit" || mode == "setsid_sleeper_then_exit") {
      startSleeper(pid_file, mode == "setsid_sleeper_then_exit");
      ::_exit(5);
    } else if (mode == "chatty") {
      std::string mib(std::size_t{1} << 20, 'e');
      for (std::size_t i = 63; i < mib.size(); i += 64) mib[i] = '\n';
      for (int i = std::atoi(mode_arg); i > 0; --i) {
        for (std::size_t done = 0; done < mib.size();) {
          const ssize_t n = ::write(STDERR_FILENO, mib.data() + done, mib.size() - done);
          if (n <= 0) ::_exit(1);
          done += static_cast<std::size_t>(n);
        }
      }
      put32(body, index);
      put32(body, 0);
      send(message(4, body));
    } else if (mode == "wrong_index") {
      put32(body, index + 1);
      put32(body, 0);
      send(message(4, body));
    } else if (mode == "huge_length") {
      Bytes head;
      put32(head, 4);
      put32(head, 0xffffffffu);
      send(head);
      sleepForever();
    } else if (mode == "flood_stderr_and_hang") {
      const std::string line(4096, 'x');
      for (;;) (void)!::write(STDERR_FILENO, line.data(), line.size());
    } else {
      put32(body, index);
      put32(body, 0);
      send(message(4, body));
    }
  }
  return 0;
}
