#pragma once
// The project's libraries linked into this program, by target name. A slot whose owner is among them must
// be filled once the installers have run; the others belong to libraries still to come.

#include <string>
#include <vector>

namespace app {

const std::vector<std::string>& BuiltLibraries();

}  // namespace app
