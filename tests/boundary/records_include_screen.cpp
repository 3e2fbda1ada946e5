// Must not compile: a record format (or the data tool) reaching for a screen.
#include "common/screen.h"

int main() {
  return 0;
}
