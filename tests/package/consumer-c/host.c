/* SPDX-License-Identifier: MIT */
/* Loads the plug-in given as its argument and rolls through it. */
#include <dlfcn.h>
#include <stdio.h>

int main(int argc, char *argv[]) {
    if (argc != 2) return 2;
    void *plugin = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!plugin) {
        fprintf(stderr, "%s\n", dlerror());
        return 1;
    }
    int (*roll)(const char *, long long *);
    *(void **)&roll = dlsym(plugin, "plugin_roll");
    if (!roll) return 1;
    long long total = 0;
    const int status = roll("4d6kh3", &total);
    printf("plugin %s\n", status == 0 && total >= 3 && total <= 18 ? "roll" : "no roll");
    dlclose(plugin);
    return 0;
}
