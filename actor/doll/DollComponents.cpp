#include "actor/doll/DollComponents.h"

#include "actor/doll/DollControl.h"
#include "engine/assets/FieldSetters.h"

namespace YarvGame {

void RegisterDollComponents(engine::ComponentRegistry& r) {
    using namespace engine::fields;
    using Doll::DollControl;
    // The raw image is the scripts' to give (SetImageRT, with its mask flag).
    auto& doll = Add<DollControl>(r, "DollControl").fields;
    doll["ModelName"] = Member(&DollControl::ModelName);
    doll["DollType"] = Member(&DollControl::DollType);
    doll["IsUpdate"] = Member(&DollControl::IsUpdate);
    doll["ModelScale"] = Member(&DollControl::ModelScale);
    doll["HPOffsetY"] = Member(&DollControl::HPOffsetY);
    doll["IsUIShow"] = Member(&DollControl::IsUIShow);
    doll["IsCustomCtrlModel"] = Member(&DollControl::IsCustomCtrlModel);
}

}  // namespace YarvGame
