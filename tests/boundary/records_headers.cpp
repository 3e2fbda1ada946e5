// Must compile and link: the records' headers set up as the records library
// and the data tool are, so that the probes that must not fail for the
// boundary and not for the setting.
#include "common/character_file.h"
#include "common/lesson_file.h"
#include "common/record_bytes.h"
#include "common/record_operation.h"
#include "common/review_schedule.h"
#include "common/settings.h"
#include "common/short_string.h"
#include "platform/storage/record_file.h"

int main() {
  return 0;
}
