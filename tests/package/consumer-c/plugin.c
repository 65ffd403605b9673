/* SPDX-License-Identifier: MIT */
/* A plug-in that carries the static library inside a shared object. */
#include <tirandelle/toolkit.h>

int plugin_roll(const char *formula, long long *total);

int plugin_roll(const char *formula, long long *total) {
    char line[256];
    des_graine(3);
    return des_lancer(formula, line, (int)sizeof line, total, NULL);
}
