// The scene/ rows of the reachability check (Rows.h).

#include "tests/app/reachable/Rows.h"

namespace reachable {

ComponentRows SceneComponentRows() { return {}; }

ScriptRows SceneScriptRows() { return {}; }

}  // namespace reachable
