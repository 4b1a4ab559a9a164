/*
 * Makes three video components known to a component registry, so that authored data can create
 * them by name and fill their fields. Single values are bound with Member, and references to other
 * components with NodeComponent.
 */
#include "audio/video/VideoComponents.h"

#include "audio/video/VideoPlayerCtrl.h"
#include "audio/video/YarvVideoCtrl.h"
#include "engine/assets/FieldSetters.h"
#include "engine/video/VideoPlayer.h"

namespace YarvGame::Audio {

void RegisterVideoComponents(engine::ComponentRegistry& r) {
    using engine::VideoPlayer;
    using engine::fields::Add;
    using engine::fields::Member;
    using engine::fields::NodeComponent;
    using engine::fields::OfComponent;
    auto& player = Add<VideoPlayer>(r, "VideoPlayer").fields;
    player["playOnAwake"] = Member(&VideoPlayer::playOnAwake);
    player["waitForFirstFrame"] = Member(&VideoPlayer::waitForFirstFrame);
    player["isLooping"] = Member(&VideoPlayer::isLooping);
    // Runtime state such as renderTexture, subTitleId and titleConfig gets no key here and is left
    // out of YarvVideoCtrl::Clone as well. A new authored member needs an entry in both places,
    // and one in RemapReferences if it is a handle.
    auto& ctrl = Add<YarvVideoCtrl>(r, "YarvVideoCtrl").fields;
    ctrl["videoPlayer"] = OfComponent<YarvVideoCtrl>(NodeComponent(&YarvVideoCtrl::videoPlayer));
    ctrl["videoRawImage"] = OfComponent<YarvVideoCtrl>(NodeComponent(&YarvVideoCtrl::videoRawImage));
    ctrl["subTitle"] = OfComponent<YarvVideoCtrl>(NodeComponent(&YarvVideoCtrl::subTitle));
    ctrl["movieRTPath"] = Member(&YarvVideoCtrl::movieRTPath);
    ctrl["subTitleConfigName"] = Member(&YarvVideoCtrl::subTitleConfigName);
    // Its player is the one on its own object, and the scripts give it its callbacks.
    Add<VideoPlayerCtrl>(r, "VideoPlayerCtrl").fields["rawImage"] =
        OfComponent<VideoPlayerCtrl>(NodeComponent(&VideoPlayerCtrl::rawImage));
}

}  // namespace YarvGame::Audio
