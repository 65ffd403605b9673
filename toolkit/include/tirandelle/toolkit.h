/* SPDX-License-Identifier: MIT */
/*
 * <tirandelle/toolkit.h>, the include that tools write, as the source tree
 * offers it: the header itself stays in toolkit/, where the units include
 * it.  The development package installs that header here, in
 * include/tirandelle/, so tools see the same name either way.
 */
#include "../../toolkit.h"
