// Two cases of a project that uses quor, served over the driver protocol
// (consumer_cases --listen=-): the least a program needs to be driven by
// quor_driver. Requests are read whole; answers are sent whole.
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "quor/distance.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Writes v low byte first, four bytes in all: 6 becomes 06 00 00 00.
void put32(Bytes& out, std::uint32_t v) {
  for (int s = 0; s < 32; s += 8) out.push_back(static_cast<std::uint8_t>(v >> s));
}

// Returns false on end of input or a read error, which ends the request loop in main; short reads
// are retried until n bytes are in.
bool readAll(void* to, std::size_t n) {
  for (std::size_t done = 0; done < n;) {
    const ssize_t got = ::read(STDIN_FILENO, static_cast<char*>(to) + done, n - done);
    if (got <= 0) return false;
    done += static_cast<std::size_t>(got);
  }
  return true;
}

// Frames an answer as tag, body length, then body; a failed write ends the process with status 1.
void send(std::uint32_t tag, const Bytes& body) {
  Bytes out;
  put32(out, tag);
  put32(out, static_cast<std::uint32_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  for (std::size_t done = 0; done < out.size();) {
    const ssize_t n = ::write(STDOUT_FILENO, out.data() + done, out.size() - done);
    if (n <= 0) ::_exit(1);
    done += static_cast<std::size_t>(n);
  }
}

struct Case {
  const char* name;
  bool (*passes)();
};

const Case cases[] = {
    {"consumer.test.a point is at distance 0 from itself",
     [] { return quor::fsDistance(quor::HomVec4::init(1, 2, 3, 4), quor::HomVec4::init(1, 2, 3, 4)) == 0; }},
    {"consumer.test.antipodes are the same projective point",
     [] { return quor::fsDistance(quor::HomVec4::init(0, 0, 0, 1), quor::HomVec4::init(0, 0, 0, -1)) == 0; }},
};

}  // namespace

int main() {
  // The version message goes out before any request is read.
  send(0, Bytes{'0', '.', '1', '3', '.', '0'});
  for (std::uint32_t head[2]; readAll(head, sizeof head);) {
    if (head[0] == 0) return 0;  // exit
    if (head[0] == 4) {          // query_test_metadata
      // The string table starts with a NUL, so the first name sits at offset 1, the second at 1
      // plus the first name's length plus 1.
      std::string strings(1, '\0');
      Bytes offsets, body;
      for (const Case& c : cases) {
        put32(offsets, static_cast<std::uint32_t>(strings.size()));
        strings += c.name;
        strings += '\0';
      }
      // Body layout: table size, case count, one offset per case, one zero word per case, then the
      // table.
      put32(body, static_cast<std::uint32_t>(strings.size()));
      put32(body, static_cast<std::uint32_t>(std::size(cases)));
      body.insert(body.end(), offsets.begin(), offsets.end());
      body.resize(body.size() + 4 * std::size(cases), 0);  // no expected panics
      body.insert(body.end(), strings.begin(), strings.end());
      send(3, body);
    } else if (head[0] == 5) {  // run_test
      std::uint32_t index = 0;
      // A run request must carry exactly a four-byte index naming an existing case; anything else
      // ends the process with status 1.
      if (head[1] != 4 || !readAll(&index, 4) || index >= std::size(cases)) return 1;
      Bytes body;
      put32(body, index);
      // 0 reports a pass, 1 a failure.
      put32(body, cases[index].passes() ? 0 : 1);
      send(4, body);
    } else {
      return 1;
    }
  }
  return 0;
}
