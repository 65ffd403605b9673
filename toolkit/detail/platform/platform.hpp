// SPDX-License-Identifier: MIT
// The platform layer of the toolkit: every unit takes its POSIX terminal,
// clock and generator interfaces from here, never from the system headers
// directly, so that the Windows build can supply its own small versions of
// the few calls that Windows lacks.  What they are comes from
// <platform_system.hpp>, which CMake finds in the folder of the system being
// built: detail/posix/ (the system's own headers) or detail/win_posix/ (the
// layer's own versions, defined in win_platform.cpp).  Other system calls
// (processes, the user database, descriptors' flags) are included by the
// files that make them.  Not part of the installed interface.
#pragma once

#include <platform_system.hpp>
