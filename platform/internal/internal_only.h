// The headers of platform/internal/ (the ground: system calls, faults, font),
// platform/core/ (the machine core) and the storage layer's insides are the
// platform layer's own: programs use the headers of platform/. The platform
// library, its backends and its tests get PLATFORM_INTERNAL from the CMake
// target platform_internal.
#pragma once

#ifndef PLATFORM_INTERNAL
#error "platform/internal/ and platform/core/ belong to the platform layer; a program includes only platform/*.h"
#endif
