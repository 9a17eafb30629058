// Entry point of the game binary; the real start-up lives in the app module.
#include <cstdio>
int main() {
  std::puts("pocket-eight: starting on the headless loop (no window yet)");
  return 0;
}
