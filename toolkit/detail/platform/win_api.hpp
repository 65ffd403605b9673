// SPDX-License-Identifier: MIT
// The Windows API as the toolkit and its Windows tests use it: without the
// min and max macros (they break std::min and std::max) and without the
// rarely used parts of the headers.  Windows builds only.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
