// Must not link: whatever path finds SDL's headers, its library is on no
// program's link line.
#include <SDL2/SDL.h>

int main() { return SDL_Init(0); }
