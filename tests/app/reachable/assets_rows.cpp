// The assets/ rows of the reachability check (Rows.h).

#include "tests/app/reachable/Rows.h"

namespace reachable {

ComponentRows AssetsComponentRows() { return {}; }

ScriptRows AssetsScriptRows() { return {}; }

}  // namespace reachable
