// The yardstick of the whole run: the least a statically linked program
// costs to start, print a line and exit.
#include <cstdio>

int main() {
  std::puts("Hello, world!");
  return 0;
}
