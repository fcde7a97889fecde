#include <cstdio>

#include "Commands.h"

int RunRender(const std::vector<std::string>&) {
  std::fputs("velmora-tool: 'render' is not available yet\n", stderr);
  return 2;
}
