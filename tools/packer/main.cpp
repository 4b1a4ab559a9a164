/*
 * Turns command-line flags into tools::PackOptions, runs tools::Pack once and reports through the
 * exit code: 0 when packed, 1 when an exception ended the run, 2 for a command line it cannot use.
 */
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/packer/Packer.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: yarv-pack --source DIR --out DIR [--layout package|server] [--platform NAME]\n"
                 "                 [--xor-key N] [--name-key TEXT] [--client-version TEXT]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    tools::PackOptions o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Flags come in pairs with their value, so a trailing flag without one ends in the usage
        // text.
        if (i + 1 >= argc) return Usage();
        std::string v = argv[++i];
        if (a == "--source")
            o.source = v;
        else if (a == "--out")
            o.out = v;
        else if (a == "--layout")
            o.layout = v;
        else if (a == "--platform")
            o.platform = v;
        else if (a == "--xor-key") {
            char* end = nullptr;
            long k = std::strtol(v.c_str(), &end, 10);
            // strtol stops at the first character it cannot use: "12x" leaves end on 'x' and is
            // refused, while an empty value counts as 0.
            if (!end || *end) return Usage();
            o.xorKey = static_cast<int32_t>(k);
        } else if (a == "--name-key")
            o.nameKey = v;
        else if (a == "--client-version")
            o.clientVersion = v;
        else
            return Usage();
    }
    if (o.source.empty() || o.out.empty() || (o.layout != "package" && o.layout != "server")) return Usage();
    try {
        auto packed = tools::Pack(o);
        std::printf("yarv-pack: %zu bundles -> %s/%s (%s)\n", packed.size(), o.out.c_str(), o.platform.c_str(),
                    o.layout.c_str());
    } catch (const std::exception& ex) {
        std::fprintf(stderr, "yarv-pack: %s\n", ex.what());
        return 1;
    }
    return 0;
}
