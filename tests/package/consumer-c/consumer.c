#include "toolkit.h"

#include <stdio.h>

int main(void) {
    char buf[16];
    /* The evaluator's C++ inside needs the C++ runtime; the C driver links this. */
    printf("%s %g\n", linux_acc("\xe9t\xe9", buf), (double)interpret_calc("2*(3+4)", 0));
    return 0;
}
