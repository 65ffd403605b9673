/* SPDX-License-Identifier: MIT */
/* The start-up floor for the dice program: the same work written in plain C
 * against the C library alone.  Seeds from the clock, writes the same bytes
 * (ten results "%d  ", a newline, "...") and reads one line, so that the
 * start-up bench measures what the C++ program costs above it. */
#include <stdio.h>
#include <stdlib.h>
#include <sys/time.h>

int main(void) {
    struct timeval now;
    gettimeofday(&now, NULL);
    srand((unsigned)(now.tv_sec + now.tv_usec));
    for (int i = 0; i < 10; ++i) {
        (void)rand();
        printf("%d  ", (int)((double)rand() / 2147483648.0 * 20.0) + 1);
    }
    putchar('\n');
    fputs("...", stdout);
    fflush(stdout);
    char line[256];
    (void)fgets(line, sizeof line, stdin);
    return 0;
}
