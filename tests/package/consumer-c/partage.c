/* SPDX-License-Identifier: MIT */
/* A library of the project on the toolkit, whose users see the toolkit's
 * header through it (hence PUBLIC). */
#include <tirandelle/toolkit.h>

float partage(const char *expression);

float partage(const char *expression) { return interpret_calc(expression, 0); }
