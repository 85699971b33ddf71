// The quarrow-cli executable. It links nothing but the C library: `--help` is printed here at
// once, and every other use opens the program's module (Qt, libzip, libarchive and the
// rest, some thirty libraries whose loading was most of a --help) and runs it.
#include <dlfcn.h>
#include <limits.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "quarrow_cli_usage.h"

namespace {

// The usage alone: --help after nothing but --yes. Whatever else comes first (an option with
// a value, a wrong one) is left to the program, which checks it.
bool AsksForHelpOnly(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--help") == 0) return true;
        if (strcmp(argv[i], "--yes") != 0) return false;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (AsksForHelpOnly(argc, argv)) {
        fputs(kUsageText, stdout);
        return fflush(stdout) == 0 ? 0 : 1;
    }
    // The module lies where it was built or installed, relative to this executable.
    char path[PATH_MAX + 64];
    const ssize_t n = readlink("/proc/self/exe", path, PATH_MAX);
    if (n <= 0) {
        fputs("quarrow-cli: cannot find its own executable\n", stderr);
        return 1;
    }
    path[n] = '\0';
    char* slash = strrchr(path, '/');
    if (!slash) return 1;
    const char module[] = "/" QUARROW_CLI_MODULE_DIR "/quarrow-cli.so";
    if (size_t(slash - path) + sizeof module > sizeof path) return 1;
    memcpy(slash, module, sizeof module);
    void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        fprintf(stderr, "quarrow-cli: cannot load the program: %s\n", dlerror());
        return 1;
    }
    using Main = int (*)(int, char**);
    const Main body = reinterpret_cast<Main>(dlsym(handle, "quarrow_cli_main"));
    if (!body) {
        fprintf(stderr, "quarrow-cli: %s holds no program\n", path);
        return 1;
    }
    return body(argc, argv);
}
