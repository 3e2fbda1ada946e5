// Must compile and link: the same setting as the probes that must not, so that
// their failures come from the boundary and not from the setting.
#include "common/screen.h"
#include "platform/graphics.h"
#include "platform/platform.h"

int main() { return 0; }
