// Runs every example of the API reference (see snippet.hpp).
#include <cstdio>
#include <utility>
#include <vector>

#include "snippet.hpp"

namespace quor::snippets {
namespace {

std::vector<std::pair<const char*, Example>>& all() {
  static std::vector<std::pair<const char*, Example>> examples;
  return examples;
}

}  // namespace

bool add(const char* file, Example example) {
  all().emplace_back(file, example);
  return true;
}

}  // namespace quor::snippets

int main() {
  for (const auto& [file, example] : quor::snippets::all()) {
    std::printf("== %s\n", file);
    example();
  }
  std::printf("%zu examples ran\n", quor::snippets::all().size());
}
