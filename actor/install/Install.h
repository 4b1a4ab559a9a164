#pragma once
// What the actors and the battle presentation provide when the client is put together: the root under
// which the named template pools keep their templates when their callers name none, and the component types
// of actor, interface and battle templates.

namespace actor {

void Install();

}  // namespace actor
