#include <cstdio>

#include "Commands.h"

int RunBench(const std::vector<std::string>&) {
  std::fputs("velmora-tool: 'bench' is not available yet\n", stderr);
  return 2;
}
