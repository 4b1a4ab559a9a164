// Writes the fixture effect the baked-particle tests read: yarv-particle-fixture <output file>.

#include <fstream>
#include <iostream>

#include "tools/particles/FixtureEffect.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: yarv-particle-fixture <output file>\n";
        return 2;
    }
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << tools::FixtureEffect::MakeJson();
    out.close();
    if (!out) {
        std::cerr << "cannot write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
