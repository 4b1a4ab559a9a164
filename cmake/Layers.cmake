# The layer table of docs/architecture.md, which tools/checks/layer_table.py holds against this file.
# A library links only libraries of its own row or of the rows before it; the configure step fails on a
# link upwards, naming both libraries, and on a library of the game's folders without a row.
# A new library adds one line, yarv_layer(<library> "<row>"), with the comment above it saying what it links
# that puts it in that row; a library that links only its own row and the engine says nothing.
yarv_layer_rows(
  "engine"
  "base services"
  "net"
  "assets"
  "services above net and assets"
  "timeline runtime"
  "audio"
  "interface"
  "render"
  "platform"
  "actors and battle presentation"
  "above the actors"
  "timeline game tracks"
  "start-up"
  "installers, tools and the client")

# Our stand-ins for the platform engine's API and the message definitions: nothing of the game.
yarv_layer(FOLDER engine "engine")
yarv_layer(yarv_proto "engine")

# Each other and the engine only.
yarv_layer(yarv_foundation_json "base services")
yarv_layer(yarv_foundation_pools "base services")
# Frame timers are modules of the frame (host/frame).
yarv_layer(yarv_foundation_timer "base services")
yarv_layer(yarv_foundation_zip "base services")
# Reads the json tables.
yarv_layer(yarv_foundation_config "base services")
yarv_layer(yarv_foundation_prefs "base services")
yarv_layer(yarv_foundation_prefs_script "base services")
yarv_layer(yarv_foundation_filter "base services")
yarv_layer(yarv_foundation_shader "base services")
yarv_layer(yarv_foundation_sceneutil "base services")
yarv_layer(yarv_foundation_toolkit "base services")
yarv_layer(yarv_foundation_util "base services")
# The light settings' ambient modes and reflection resolutions, header-only.
yarv_layer(yarv_foundation_lighting "base services")
# The module interface the built-in modules share, header-only.
yarv_layer(yarv_host_frame_module "base services")
yarv_layer(yarv_host_timer "base services")
yarv_layer(yarv_host_frame "base services")
# Runs inside the frame.
yarv_layer(yarv_host_lua "base services")

yarv_layer(yarv_net_tcp "net")
yarv_layer(yarv_net_ftp "net")
# Its connections are tcp's.
yarv_layer(yarv_net_http "net")
# Its frames are tcp's, its messages proto's.
yarv_layer(yarv_net_packet "net")

# Downloads its file lists with net/http.
yarv_layer(yarv_assets_bundle "assets")
# The others build on bundle.
yarv_layer(yarv_assets_pool "assets")
yarv_layer(yarv_assets_download "assets")
yarv_layer(yarv_assets_loader "assets")
yarv_layer(yarv_assets_patch "assets")

# The client's version is the one the bundle file set records (assets/bundle).
yarv_layer(yarv_foundation_client "services above net and assets")
# The game's bundle configuration and that of a scene asset (assets/bundle, host/components).
yarv_layer(yarv_foundation_config_assets "services above net and assets")
# Calls the scripts (host/lua).
yarv_layer(yarv_foundation_event "services above net and assets")
# Calls the scripts (host/lua).
yarv_layer(yarv_foundation_language "services above net and assets")
# Script-bound components (host/lua, scene/input).
yarv_layer(yarv_host_components "services above net and assets")
# The player and guild mirror is filled from server messages (net/packet).
yarv_layer(yarv_host_mirror "services above net and assets")
# Script-bound views (host/lua, scene/input).
yarv_layer(yarv_host_views "services above net and assets")
# The scripts' download manager drives bundle downloads (assets/download, net/http).
yarv_layer(yarv_host_download "services above net and assets")
# Exception receivers report to the scripts (host/lua).
yarv_layer(yarv_assets_exception "services above net and assets")
# Serves the scripts from the loader, pools and configuration (host/frame, host/lua, foundation/config, prefs).
yarv_layer(yarv_assets_resource "services above net and assets")
# Puts the bundle module together from its parts (assets/download, patch, loader, exception).
yarv_layer(yarv_assets_module "services above net and assets")
# The device facts stand on the engine's platform identity alone; they sit beside the device state they feed.
yarv_layer(yarv_platform_devicefacts "services above net and assets")
# Tells the bundle extension manager the memory grade (assets/resource), answers the frame's slots (host/frame).
yarv_layer(yarv_platform_device "services above net and assets")
# Input components and gestures run inside the frame (host/frame); the script-bound components catch them.
yarv_layer(yarv_scene_input "services above net and assets")
# What the scene folder calls in folders above it, as slots.
yarv_layer(yarv_scene_services "services above net and assets")
# The camera rig comes from the built-in resources (assets/resource); the mixer measures engine colliders.
yarv_layer(yarv_scene_camera "services above net and assets")
# Opens scene bundles (assets/loader), collects Lua garbage (host/lua), reads the memory grade (platform/device).
yarv_layer(yarv_scene_scheduler "services above net and assets")
# The back key asks the game manager and the language module (host/frame, foundation/language).
yarv_layer(yarv_scene_escape "services above net and assets")

# The stand-alone environment's loader reads the built-in resources (assets/resource's LocalResources).
yarv_layer(yarv_timeline_env "timeline runtime")
# The player and the track bases stand on the engine's director and graph and the environment.
yarv_layer(yarv_timeline_player "timeline runtime")
# The markers, the segment track and segment play stand on the player (segment play finds its track by type).
yarv_layer(yarv_timeline_markers "timeline runtime")
# The runtime's families and their paths stand on the player; actors and scripts are the environment's.
yarv_layer(yarv_tracks_core "timeline runtime")

yarv_layer(yarv_audio_config "audio")
# Plays through the bundle loader, the synchronous loader and the resource module; a facade manager.
yarv_layer(yarv_audio_manager "audio")
# Plays through the manager (with the physics contacts of engine/physics).
yarv_layer(yarv_audio_sounds "audio")
# A facade manager of the frame.
yarv_layer(yarv_audio_voice "audio")

# Reads templates and materials through the resource module.
yarv_layer(yarv_ui_root "interface")
# Loads panels through the resource module.
yarv_layer(yarv_ui_panel "interface")
yarv_layer(yarv_ui_scrollers "interface")
yarv_layer(yarv_ui_lists "interface")
yarv_layer(yarv_ui_widgets_widgets "interface")
yarv_layer(yarv_ui_widgets_richtext "interface")
yarv_layer(yarv_ui_widgets_atlas "interface")
yarv_layer(yarv_ui_widgets_text "interface")
yarv_layer(yarv_ui_widgets_bubbles "interface")
yarv_layer(yarv_ui_widgets_guides "interface")
yarv_layer(yarv_ui_widgets_masks "interface")
# Casts through the camera module's and the UI root's cameras (scene/camera, ui/root), tells the scripts.
yarv_layer(yarv_scene_input_models "interface")
# The particle records, the effect level and the effect registry stand on the engine alone; they sit with the
# interface effects, as nothing below the render row reads them.
yarv_layer(yarv_effects_particles "interface")
yarv_layer(yarv_effects_level "interface")
yarv_layer(yarv_effects_registry "interface")
# Loads templates through the resource module, reads the UI root's tap switch and camera (ui/root).
yarv_layer(yarv_effects_ui "interface")
# The icon flight ends on the delayed callback of ui_widgets/widgets.
yarv_layer(yarv_effects_motion "interface")
# The image flipper and the blurred snapshots reach the UI feature through slots of their own.
yarv_layer(yarv_ui_widgets_graphics "interface")
# The adaptive field of view follows the UI root's resolution events (ui/root).
yarv_layer(yarv_scene_camera_helpers "interface")
# Drags from the gesture controllers (scene/input), bounds from the field-of-view formula (helpers).
yarv_layer(yarv_scene_camera_map "interface")
# Fits its image with the UI root's video fitter (ui/root), subtitles through the resource and language modules.
yarv_layer(yarv_audio_video "interface")

# The passes stand on the engine's pipeline alone.
yarv_layer(yarv_render_passes "render")
# Reads the device state's shader level (platform/device).
yarv_layer(yarv_render_features "render")
# The managers are game modules (host/frame_module); their per-camera hook listens to the engine's pipeline.
yarv_layer(yarv_render_volumes "render")
# Stands on engine objects alone.
yarv_layer(yarv_render_tags "render")
# Stands on the engine's pipeline, compute and job workers alone.
yarv_layer(yarv_render_forward_plus "render")
# Builds on the utility passes.
yarv_layer(yarv_render_ui "render")
# Stands on the engine's materials alone.
yarv_layer(yarv_render_utils "render")
# Reads the environment volumes and the device tool's switches.
yarv_layer(yarv_render_ssao "render")
# Builds on the configurable passes and reads the light-setting volumes.
yarv_layer(yarv_render_sspr "render")
# Asks the effect level (effects/level) and the custom feature's render time.
yarv_layer(yarv_render_decals "render")
# Reads the device tool's depth-of-field switch and builds on the configurable passes.
yarv_layer(yarv_render_distortion "render")
# Reads the light-setting volumes, the device tool's switch and the distortion folder's camera test.
yarv_layer(yarv_render_volumetric "render")
# Finds its light through the scheduler, loads its material from the built-in resources, layers through host/lua.
yarv_layer(yarv_render_projector "render")
# Shaders from the effect level's shader list (effects/level); counts itself in the interface post pass.
yarv_layer(yarv_render_ui_glitch "render")
# Turns the blur-shot manager's requests (ui_widgets/graphics) into passes.
yarv_layer(yarv_render_blur "render")
# Loads built-in materials and the shader list template through the resource module.
yarv_layer(yarv_render_materials "render")
# Stands on the engine's renderers, lighting settings and main camera alone.
yarv_layer(yarv_render_objects "render")
# Registers with the camera module, follows the screen adapter (ui/root) and the device resolution.
yarv_layer(yarv_render_models "render")
# Reads the device tool's level of detail, loads its blur shader from the built-in resources.
yarv_layer(yarv_render_mirror "render")

yarv_layer(yarv_platform_sdkdata "platform")
# The landscape flip keeps its object by name (foundation/sceneutil).
yarv_layer(yarv_platform_display "platform")
# Reads the review variant and built-in resources (assets/resource).
yarv_layer(yarv_platform_analytics "platform")
# Reads the player mirror (host/mirror) and the client identity.
yarv_layer(yarv_platform_sdk "platform")
# Reads the package's services file through the resource loader.
yarv_layer(yarv_platform_gallery "platform")
# A game module reading the device's memory figures and its panel template from the built-in resources.
yarv_layer(yarv_platform_profiler "platform")
# Overdraw as a render feature over render/passes' queue kinds; shows pools, downloads and the heartbeat.
yarv_layer(yarv_platform_diag "platform")
# Writes the device state, the render features' switches, the effect level, the camera module and the profiler.
yarv_layer(yarv_platform_quality "platform")

# The default-state table through the resource module; keeps its actor as its pooled component (assets/pool).
yarv_layer(yarv_actor_animation "actors and battle presentation")
# A pooled component and the timeline runtime's actor; reaches the shadow feature and level of detail by slots.
yarv_layer(yarv_actor_core "actors and battle presentation")
# Follows the actor controller's IK notice and release, so it sits above actor/core.
yarv_layer(yarv_actor_animation_lookat "actors and battle presentation")
# Pools effects and skill timelines, plays them with segment play, takes its interface root from ui/root.
yarv_layer(yarv_actor_battle "actors and battle presentation")
# Loads its face picture through the bundle loader (assets/loader).
yarv_layer(yarv_actor_gacha "actors and battle presentation")
# Spawns actor controllers from their pools under the battle facade's actor root.
yarv_layer(yarv_actor_factory "actors and battle presentation")
# Spawns its models through the actor factory, plays its death effect through the battle facade.
yarv_layer(yarv_actor_doll "actors and battle presentation")

# Drive the frame and the scripts, read tables through the resource module, play timelines, set actors' force.
yarv_layer(yarv_devscenes_scenes "above the actors")
# Sets the effect level through the quality switches and starts the server clock; the controller by a slot.
yarv_layer(yarv_devscenes_battle "above the actors")
# Builds effects from template pools under the battle presentation's particle root (actor/battle).
yarv_layer(yarv_actor_particles "above the actors")
# Fits the character shadow map around the actor controllers (actor/core) it keeps as its registry.
yarv_layer(yarv_render_shadows "above the actors")

# Forwards the game's environment to the game manager, battle, actors, camera module and audio manager.
yarv_layer(yarv_tracks_game "timeline game tracks")
# The frame every game family shares: the image flipper's mirror, the adaptive field of view, the game camera.
yarv_layer(yarv_tracks_frame "timeline game tracks")
# Reaches the actor controller, the tags, the head look and the video component; the effect registry by slots.
yarv_layer(yarv_tracks_effect "timeline game tracks")
# Calls the scripts through the game runtime and loads voice lines through the game's audio module.
yarv_layer(yarv_tracks_presentation "timeline game tracks")
# Goes through the actors' reversible material operations, counts distortion users (render/distortion).
yarv_layer(yarv_tracks_material "timeline game tracks")
# Copies the scenes' volumes, finds lights by tag, switches the rig's fill light, lists the decals.
yarv_layer(yarv_tracks_scene "timeline game tracks")

# Drives the network endpoint and the resource module.
yarv_layer(yarv_startup_framework "start-up")
# Downloads with net/http, reads the bundle file set, drives the bundle updater and loader.
yarv_layer(yarv_startup_steps "start-up")
# Sends through the analytics bridge (platform/analytics), keeps its flag in the preferences.
yarv_layer(yarv_startup_statistics "start-up")
# Drives the bundle updater behind the start-up resource-update panel.
yarv_layer(yarv_startup_leveldownload "start-up")
yarv_layer(yarv_startup_login "start-up")
# Build on the UI root.
yarv_layer(yarv_startup_panels "start-up")
# Reads the version step's group and servers, fills the hooked runtime atlas (ui_widgets/atlas).
yarv_layer(yarv_startup_imagedownload "start-up")
# The scripts' service facade reaches services of nearly every folder below.
yarv_layer(yarv_startup_api "start-up")
# The logout reset clears services of nearly every folder below.
yarv_layer(yarv_startup_teardown "start-up")
# Builds every start-up step and sets up the camera rig, the interface, the SDK and the music: it integrates them.
yarv_layer(yarv_startup_controller "start-up")

# What they put together.
yarv_layer(yarv_foundation_install "installers, tools and the client")
yarv_layer(yarv_tracks_install "installers, tools and the client")
yarv_layer(yarv_host_install "installers, tools and the client")
yarv_layer(yarv_assets_install "installers, tools and the client")
yarv_layer(yarv_audio_install "installers, tools and the client")
yarv_layer(yarv_scene_install "installers, tools and the client")
yarv_layer(yarv_ui_install "installers, tools and the client")
yarv_layer(yarv_ui_widgets_install "installers, tools and the client")
yarv_layer(yarv_platform_install "installers, tools and the client")
yarv_layer(yarv_render_install "installers, tools and the client")
yarv_layer(yarv_startup_install "installers, tools and the client")
yarv_layer(yarv_timeline_install "installers, tools and the client")
yarv_layer(yarv_actor_install "installers, tools and the client")
yarv_layer(yarv_devscenes_install "installers, tools and the client")
yarv_layer(yarv_effects_install "installers, tools and the client")
yarv_layer(FOLDER tools "installers, tools and the client")
yarv_layer(FOLDER app "installers, tools and the client")
