// The foundation/ rows of the reachability check (Rows.h).

#include "tests/app/reachable/Rows.h"

namespace reachable {

ComponentRows FoundationComponentRows() { return {}; }

ScriptRows FoundationScriptRows() { return {}; }

}  // namespace reachable
