/* SPDX-License-Identifier: MIT */
/* A C tool that rolls dice and uses the evaluator and the display
 * conversion: the dice need the maths library, the evaluator the C++
 * runtime, and the C driver links it all. */
#include <tirandelle/toolkit.h>

#include <stdio.h>

#include "toolkit_local.h"

int main(void) {
    char buf[16];
    char line[256];
    long long total = 0;
    des_graine(7);
    const int status = des_lancer("3d6+2", line, (int)sizeof line, &total, NULL);
    printf("%s %g %s %s\n", linux_acc("\xe9t\xe9", buf), (double)interpret_calc("2*(3+4)", 0),
           status == TOOLKIT_DES_OK && total >= 5 && total <= 20 ? "roll" : "no roll", local_name());
    return 0;
}
