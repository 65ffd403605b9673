/* SPDX-License-Identifier: MIT */
// <iconv.h> for the Windows build, which has no such system header: the
// converter of the toolkit's platform layer.  This folder is on the include
// path of Windows builds only.
#pragma once

#include "detail/platform/platform.hpp"
