// The net/ rows of the reachability check (Rows.h).

#include "tests/app/reachable/Rows.h"

namespace reachable {

ComponentRows NetComponentRows() { return {}; }

ScriptRows NetScriptRows() { return {}; }

}  // namespace reachable
