// Must not compile: SDL's headers are on no program's include path.
#include <SDL.h>
