#include <cstdio>

#include "Commands.h"

int RunInfo(const std::vector<std::string>&) {
  std::fputs("velmora-tool: 'info' is not available yet\n", stderr);
  return 2;
}
