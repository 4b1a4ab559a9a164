# The layer table of docs/architecture.md, which tools/checks/layer_table.py holds against this file.
# A library links only libraries of its own row or of the rows before it; the configure step fails on a
# link upwards, naming both libraries, and on a library of the game's folders without a row.
# A new library adds one line: yarv_layer(<library> "<row>").
yarv_layer_rows(
  "engine"
  "base services"
  "net"
  "assets"
  "services above net and assets"
  "timeline runtime"
  "audio"
  "interface"
  "above the interface"
  "render"
  "platform"
  "actors and battle presentation"
  "above the actors"
  "timeline game tracks"
  "start-up"
  "installers, tools and the client")

yarv_layer(FOLDER engine "engine")
yarv_layer(yarv_proto "engine")

yarv_layer(yarv_foundation_json "base services")
yarv_layer(yarv_foundation_pools "base services")
yarv_layer(yarv_foundation_timer "base services")
yarv_layer(yarv_foundation_zip "base services")
yarv_layer(yarv_foundation_config "base services")
yarv_layer(yarv_foundation_prefs "base services")
yarv_layer(yarv_foundation_prefs_script "base services")
yarv_layer(yarv_foundation_filter "base services")
yarv_layer(yarv_foundation_shader "base services")
yarv_layer(yarv_foundation_sceneutil "base services")
yarv_layer(yarv_foundation_toolkit "base services")
yarv_layer(yarv_foundation_util "base services")
yarv_layer(yarv_foundation_lighting "base services")
yarv_layer(yarv_host_frame_module "base services")
yarv_layer(yarv_host_timer "base services")
yarv_layer(yarv_host_frame "base services")
yarv_layer(yarv_host_lua "base services")
yarv_layer(yarv_scene_input "base services")
yarv_layer(yarv_scene_services "base services")
yarv_layer(yarv_timeline_player_range "base services")
yarv_layer(yarv_platform_devicefacts "base services")
yarv_layer(yarv_effects_particles "base services")
yarv_layer(yarv_effects_level "base services")
yarv_layer(yarv_effects_registry "base services")

yarv_layer(yarv_net_tcp "net")
yarv_layer(yarv_net_ftp "net")
yarv_layer(yarv_net_http "net")
yarv_layer(yarv_net_packet "net")

yarv_layer(yarv_assets_bundle "assets")
yarv_layer(yarv_assets_pool "assets")
yarv_layer(yarv_assets_download "assets")
yarv_layer(yarv_assets_loader "assets")
yarv_layer(yarv_assets_patch "assets")

yarv_layer(yarv_foundation_client "services above net and assets")
yarv_layer(yarv_foundation_config_assets "services above net and assets")
yarv_layer(yarv_foundation_event "services above net and assets")
yarv_layer(yarv_foundation_language "services above net and assets")
yarv_layer(yarv_host_components "services above net and assets")
yarv_layer(yarv_host_mirror "services above net and assets")
yarv_layer(yarv_host_views "services above net and assets")
yarv_layer(yarv_host_download "services above net and assets")
yarv_layer(yarv_assets_exception "services above net and assets")
yarv_layer(yarv_assets_resource "services above net and assets")
yarv_layer(yarv_assets_module "services above net and assets")
yarv_layer(yarv_platform_device "services above net and assets")
yarv_layer(yarv_scene_camera "services above net and assets")
yarv_layer(yarv_scene_scheduler "services above net and assets")
yarv_layer(yarv_scene_escape "services above net and assets")

yarv_layer(yarv_timeline_env "timeline runtime")
yarv_layer(yarv_timeline_player "timeline runtime")
yarv_layer(yarv_timeline_markers "timeline runtime")
yarv_layer(yarv_tracks_core "timeline runtime")

yarv_layer(yarv_audio_config "audio")
yarv_layer(yarv_audio_manager "audio")
yarv_layer(yarv_audio_sounds "audio")
yarv_layer(yarv_audio_voice "audio")

yarv_layer(yarv_ui_root "interface")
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
yarv_layer(yarv_scene_input_models "interface")
yarv_layer(yarv_effects_ui "interface")
yarv_layer(yarv_effects_motion "interface")
yarv_layer(yarv_ui_widgets_graphics "interface")

yarv_layer(yarv_scene_camera_helpers "above the interface")
yarv_layer(yarv_scene_camera_map "above the interface")
yarv_layer(yarv_audio_video "above the interface")

yarv_layer(yarv_render_passes "render")
yarv_layer(yarv_render_features "render")
yarv_layer(yarv_render_volumes "render")
yarv_layer(yarv_render_tags "render")
yarv_layer(yarv_render_forward_plus "render")
yarv_layer(yarv_render_ui "render")
yarv_layer(yarv_render_utils "render")
yarv_layer(yarv_render_ssao "render")
yarv_layer(yarv_render_sspr "render")
yarv_layer(yarv_render_decals "render")
yarv_layer(yarv_render_distortion "render")
yarv_layer(yarv_render_volumetric "render")
yarv_layer(yarv_render_projector "render")
yarv_layer(yarv_render_ui_glitch "render")
yarv_layer(yarv_render_blur "render")
yarv_layer(yarv_render_materials "render")
yarv_layer(yarv_render_objects "render")
yarv_layer(yarv_render_models "render")
yarv_layer(yarv_render_mirror "render")

yarv_layer(yarv_platform_sdkdata "platform")
yarv_layer(yarv_platform_display "platform")
yarv_layer(yarv_platform_analytics "platform")
yarv_layer(yarv_platform_sdk "platform")
yarv_layer(yarv_platform_gallery "platform")
yarv_layer(yarv_platform_profiler "platform")
yarv_layer(yarv_platform_diag "platform")
yarv_layer(yarv_platform_quality "platform")

yarv_layer(yarv_actor_animation "actors and battle presentation")
yarv_layer(yarv_actor_core "actors and battle presentation")
yarv_layer(yarv_actor_animation_lookat "actors and battle presentation")
yarv_layer(yarv_actor_battle "actors and battle presentation")
yarv_layer(yarv_actor_gacha "actors and battle presentation")
yarv_layer(yarv_actor_factory "actors and battle presentation")
yarv_layer(yarv_actor_doll "actors and battle presentation")
yarv_layer(yarv_tracks_game "actors and battle presentation")

yarv_layer(yarv_devscenes_scenes "above the actors")
yarv_layer(yarv_devscenes_battle "above the actors")
yarv_layer(yarv_effects_particles_player "above the actors")
yarv_layer(yarv_render_shadows "above the actors")

yarv_layer(yarv_tracks_frame "timeline game tracks")
yarv_layer(yarv_tracks_effect "timeline game tracks")
yarv_layer(yarv_tracks_presentation "timeline game tracks")
yarv_layer(yarv_tracks_material "timeline game tracks")
yarv_layer(yarv_tracks_scene "timeline game tracks")

yarv_layer(yarv_startup_framework "start-up")
yarv_layer(yarv_startup_steps "start-up")
yarv_layer(yarv_startup_statistics "start-up")
yarv_layer(yarv_assets_leveldownload "start-up")
yarv_layer(yarv_startup_login "start-up")
yarv_layer(yarv_startup_panels "start-up")
yarv_layer(yarv_startup_imagedownload "start-up")
yarv_layer(yarv_host_api "start-up")
yarv_layer(yarv_host_teardown "start-up")
yarv_layer(yarv_startup_controller "start-up")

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
