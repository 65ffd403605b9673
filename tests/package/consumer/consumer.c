/*
 * Prints one fixed string passed through the toolkit's linux_acc with a 16-byte buffer.
 */
#include "toolkit.h"

#include <stdio.h>

int main(void) {
    char buf[16];
    printf("%s\n", linux_acc("\xe9t\xe9", buf));
    return 0;
}
