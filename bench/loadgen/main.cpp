// talvora-loadgen: joins many clients to a Server on 127.0.0.1 and measures
// how it carries them. See bench/run_load.sh for the scenarios.
#include "LoadGen.h"
#include "Options.h"

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
            std::fputs(usageText(), stdout);
            return 0;
        }
    }
    Options options;
    std::string error;
    if (!parseOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "talvora-loadgen: %s\n%s", error.c_str(), usageText());
        return 2;
    }
    setvbuf(stdout, nullptr, _IOLBF, 0);
    LoadGen generator(options);
    return generator.run();
}
