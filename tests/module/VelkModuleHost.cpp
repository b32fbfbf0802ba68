// Loads a module with dlopen, runs it, unloads it with dlclose and exits, as a plug-in host does; the
// engine the module links must start and end cleanly (the sanitizer build checks memory and leaks).
// Arguments: the module's path, then "texts" or "no-texts" for whether the engine's texts should load.
#include <cstdio>
#include <cstring>
#include <dlfcn.h>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s module texts|no-texts\n", argv[0]);
        return 2;
    }
    void* module = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 1;
    }
    using Run = int (*)(int);
    const auto run = reinterpret_cast<Run>(dlsym(module, "velkTestModuleRun"));
    const int result = run ? run(std::strcmp(argv[2], "texts") == 0) : 1;
    if (dlclose(module) != 0) return 1;
    return result;
}
