// Placeholder entry point until the start-up sequence lands.
#include <cstdio>

int main() {
  std::printf("veltra: start-up not built yet\n");
  return 0;
}
