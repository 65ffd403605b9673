/* SPDX-License-Identifier: MIT */
/*
 * <tirandelle/latin1_text.hpp> as the source tree offers it: the header
 * itself stays in toolkit/, beside toolkit.h.  The development package
 * installs it here, in include/tirandelle/.
 */
#include "../../latin1_text.hpp"
