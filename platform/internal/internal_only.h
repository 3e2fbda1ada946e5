// The headers of platform/internal/ are the platform layer's own: programs use
// the headers of platform/. The platform library, its backends and its tests
// get PLATFORM_INTERNAL from the CMake target platform_internal.
#pragma once

#ifndef PLATFORM_INTERNAL
#error "platform/internal/ belongs to the platform layer; a program includes only platform/*.h"
#endif
