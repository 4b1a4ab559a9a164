/*
 * Publishes four sound components to a component registry by name, together with the fields that
 * authored data can fill. Each key is tied to a member pointer: single values go through Member,
 * while lists are read by ValueList and bound to their component type by OfComponent.
 */
#include "audio/sounds/InterfaceSounds.h"
#include "engine/assets/FieldSetters.h"
#include "host/views/SoundID.h"

namespace YarvGame::Audio {

void RegisterSoundComponents(engine::ComponentRegistry& r) {
    using engine::fields::Add;
    using engine::fields::Member;
    using engine::fields::OfComponent;
    using engine::fields::ValueList;
    // The audio manager and the area's collider and source are found at run time, not authored.
    auto& play = Add<PlaySoundID>(r, "PlaySoundID").fields;
    play["soundID"] = Member(&PlaySoundID::soundID);
    play["soundRange"] = OfComponent<PlaySoundID>(ValueList(&PlaySoundID::soundRange));
    play["c_Type"] = Member(&PlaySoundID::c_Type);

    using LuaFramework::SoundID;
    auto& id = Add<SoundID>(r, "SoundID").fields;
    id["btnStateList"] = OfComponent<SoundID>(ValueList(&SoundID::btnStateList));
    id["soundID"] = Member(&SoundID::soundID);
    id["defaultSoundID"] = Member(&SoundID::defaultSoundID);

    // The key SoundID below names a list member of SoundArea, not the component registered under
    // that name above.
    auto& area = Add<SoundArea>(r, "SoundArea").fields;
    area["CheckBGM"] = Member(&SoundArea::CheckBGM);
    area["SoundID"] = OfComponent<SoundArea>(ValueList(&SoundArea::SoundID));

    Add<SurfaceMat>(r, "SurfaceMat").fields["MaterialName"] = Member(&SurfaceMat::MaterialName);
}

}  // namespace YarvGame::Audio
