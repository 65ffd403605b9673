/* SPDX-License-Identifier: MIT */
/* The project's own target named toolkit: ours must not take its place. */
#include "toolkit_local.h"

const char *local_name(void) { return "local"; }
