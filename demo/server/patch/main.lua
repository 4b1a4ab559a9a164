-- The demo's game scripts: enough of them to take the client from the hand-over into the game, then to play
-- one stage per presentation subsystem there.
local frame = LuaFramework.LuaHelper

EventManager = {}
local pendingGameLogin = false
-- The login panel is ready at once; the zone panel's login is pressed one frame after it is shown.
function EventManager.OnGlobalEvent(name, what, ...)
  if name ~= "OnCallUILoginFunction" then return end
  if what == "ShowLoginUI" then
    StartUpController.Instance:SetLoginUIInitialized(true)
  elseif what == "ShowGameLoginUI" then
    pendingGameLogin = true
  end
end

Game = { CommonCSCall = function() end, PreloadCustom = function() end, Clear = function() end }

-- After the hand-over the demo plays its stages one after the other, each through the subsystem it names, and
-- quits. A stage is a table {name, start = function(s) [, done = function(s) -> finished, why]}: start may raise
-- an error, done is polled every frame until it says finished (or gives a reason, which fails the stage).
-- One console line as a stage begins, one summary at the end; a failed stage prints why and the stages stop.
local STAGE_TIMEOUT = 10
local Stages = {}
local runner = nil

local function Fail(stage, why)
  print("demo stage failed: " .. stage.name .. ": " .. tostring(why))
  runner.over = true
  EscapeModule.Quit()
end

local function Begin(index)
  local stage = Stages[index]
  runner.index, runner.stageTime = index, 0
  if not stage then
    runner.over = true
    print(string.format("demo stages: %d run, %.1f s in the game; %d frames, the longest %.1f ms of work", #Stages,
                        runner.gameTime, runner.frames, runner.longest * 1000))
    EscapeModule.Quit()
    return
  end
  print("demo stage " .. index .. ": " .. stage.name)
  local ok, why = pcall(stage.start, stage)
  -- The demo test's way to see a failing stage end the run.
  if ok and os.getenv("YARV_DEMO_BREAK_STAGE") == stage.name then ok, why = false, "broken on purpose" end
  if not ok then Fail(stage, why) end
end

local function Step(deltaTime)
  if not runner or runner.over then return end
  -- The processor time from one frame's beat to the next is that frame's work (and, paced, nothing else:
  -- the wait for the next frame takes none).
  local now = os.clock()
  runner.frames = runner.frames + 1
  runner.longest = math.max(runner.longest, now - runner.clock)
  runner.clock = now
  runner.gameTime = runner.gameTime + deltaTime
  runner.stageTime = runner.stageTime + deltaTime
  local stage = Stages[runner.index]
  local finished, why = true, nil
  if stage.done then
    local ok, a, b = pcall(stage.done, stage)
    if not ok then finished, why = false, a else finished, why = a, b end
  end
  if why then return Fail(stage, why) end
  if finished then return Begin(runner.index + 1) end
  if runner.stageTime > STAGE_TIMEOUT then Fail(stage, "not finished after " .. STAGE_TIMEOUT .. " s") end
end

local function RunStages()
  runner = { index = 0, gameTime = 0, stageTime = 0, over = false, frames = 0, longest = 0, clock = os.clock() }
  UpdateBeat:Add(Step)
  Begin(1)
end

local DEMO_SCENE = 1
Stages[#Stages + 1] = {
  name = "scene switch (scene scheduler)",
  start = function(s)
    SceneSchedulerNative.AddScene(DEMO_SCENE, "demo_scene")
    SceneSchedulerNative.SetMainScene(DEMO_SCENE, "demo_scene")
    SceneSchedulerNative.Goto(DEMO_SCENE, nil, function() s.loaded = true end, nil, 0)
  end,
  done = function(s)
    if not s.loaded then return false end
    if SceneSchedulerNative.Find("DemoStage/Ground") == nil then return false, "the scene has no DemoStage/Ground" end
    return true
  end,
}

-- Each actor comes from a pool of its own, made on its template's first load.
local ACTOR_ROOT = 0
Stages[#Stages + 1] = {
  name = "two actors from their pools (resource module helper)",
  start = function(s)
    s.actors = {}
    for _, name in ipairs({ "demo_actor_a", "demo_actor_b" }) do
      YarvGame.ResourceModuleHelper.LoadPrefabAsyncAndCreatePool(name, function(pool)
        if pool == nil then s.why = "no pool for " .. name; return end
        local actor = pool:Spawn(Vector3.New(#s.actors * 2, 0, 0), Quaternion.New(0, 0, 0, 1))
        if actor == nil then s.why = "the pool of " .. name .. " spawned nothing"; return end
        s.actors[#s.actors + 1] = actor
      end, ACTOR_ROOT, false)
    end
  end,
  done = function(s)
    if s.why then return false, s.why end
    return #s.actors == 2
  end,
}

-- The scene's two virtual cameras outrank the rig's own: the first is live, and with it off the brain
-- goes over to the second.
local function VirtualCameraAt(path)
  local object = SceneSchedulerNative.Find(path)
  local camera = object and object:GetComponent("VirtualCamera")
  if camera == nil then error("the scene has no virtual camera at " .. path) end
  return object, camera
end
Stages[#Stages + 1] = {
  name = "camera switch (camera module)",
  start = function(s)
    local module = CameraModule.Instance
    s.brain = module and module.Brain
    if s.brain == nil then error("the camera module has no brain") end
    s.firstObject, s.first = VirtualCameraAt("DemoStage/CameraA")
    s.secondObject, s.second = VirtualCameraAt("DemoStage/CameraB")
  end,
  done = function(s)
    local active = s.brain.ActiveVirtualCamera
    if not s.switched then
      if active ~= s.first then return false end
      s.switched = true
      s.firstObject:SetActive(false)
      return false
    end
    return active == s.second
  end,
}

local DEMO_SOUND = 1001
local AUDIO_CLIP, AUDIO_MIXER = 15, 22  -- asset kinds
Stages[#Stages + 1] = {
  name = "sound (audio manager)",
  -- The manager reads the mixer and its clips from open bundles: the game opens them before it plays.
  start = function(s)
    s.audio = frame.GetAudioManager()
    if s.audio == nil then error("no audio manager") end
    s.waiting = 0
    for _, asset in ipairs({ { "MainAudioMixer", AUDIO_MIXER }, { "demo_chime", AUDIO_CLIP } }) do
      s.waiting = s.waiting + 1
      YarvGame.ResourceModuleHelper.LoadAssetAsync(asset[1], asset[2], function(loaded)
        if loaded == nil then s.why = "cannot load " .. asset[1] end
        s.waiting = s.waiting - 1
      end)
    end
  end,
  done = function(s)
    if s.why then return false, s.why end
    if s.waiting > 0 then return false end
    if s.source == nil then
      s.audio:Init()
      s.source = s.audio:Play(DEMO_SOUND)
      if s.source == nil then return false, "sound " .. DEMO_SOUND .. " did not start" end
      if not s.source.isPlaying then return false, "sound " .. DEMO_SOUND .. " is not playing" end
      return false
    end
    -- The clip is half a second long: it ends by itself.
    return not s.source.isPlaying
  end,
}

-- The pool loads its templates asynchronously; a particle system is taken once they are in and given back.
-- Beside it an effect authored in three tiers comes from a pool of its own and shows the tiers of the effect
-- level it is enabled at (the quality stage switches the level), and a panel's glitch effect draws with the
-- shader its template's shader list names.
local TIERED_FX, EFFECT_ROOT = "P_FX_Demo_Tiers", 1
local TIERS = { "Base", "Sparks", "Smoke" }
local GLITCH_PANEL, GLITCH_SHADER = "UI_DemoGlitch_Panel", "YarvGame/UI/GlitchUber"
local tieredFx = { pool = nil, fx = nil }
-- Low always, middle from level 2 on, high at 3 only.
local function ExpectedTiers(level)
  local shown = {}
  for i = 1, math.min(level, #TIERS) do shown[i] = TIERS[i] end
  return table.concat(shown, ", ")
end
local function ShownTiers(fx)
  local shown = {}
  for _, name in ipairs(TIERS) do
    local node = fx.transform:Find(name)
    if node == nil then error(TIERED_FX .. " has no tier node " .. name) end
    if node.sceneObject.activeSelf then shown[#shown + 1] = name end
  end
  return table.concat(shown, ", ")
end
Stages[#Stages + 1] = {
  name = "particle effect (particle system pool)",
  start = function(s)
    ParticleSystemPool.OnInit()
    YarvGame.ResourceModuleHelper.LoadPrefabAsyncAndCreatePool(TIERED_FX, function(pool)
      if pool == nil then s.why = "no pool for " .. TIERED_FX else tieredFx.pool = pool end
    end, EFFECT_ROOT, false)
    LuaFramework.PanelManager.CreatePanel(GLITCH_PANEL, function(self, panel)
      local element = panel.transform:Find("Glitch")
      local graphic = element and element.sceneObject:GetComponent("Graphic")
      local material = graphic and graphic.materialForRendering
      if material == nil or material.shader == nil then s.why = "the glitch image draws with no shader"; return end
      s.glitchPanel, s.glitchShader = panel, material.shader.name
    end, s)
  end,
  done = function(s)
    if s.why then return false, s.why end
    if not s.pooled then
      local system = ParticleSystemPool.GetNewParticleSystem(PSTemplateType.ApplyActiveColorSpace)
      if system == nil then return false end
      ParticleSystemPool.UnSpawn(PSTemplateType.ApplyActiveColorSpace, system)
      s.pooled = true
    end
    if tieredFx.pool == nil or s.glitchPanel == nil then return false end
    local fx = tieredFx.pool:Spawn(Vector3.New(0, 0, 0), Quaternion.New(0, 0, 0, 1))
    if fx == nil then return false, "the pool of " .. TIERED_FX .. " spawned nothing" end
    tieredFx.fx = fx
    local level, shown = EffectLevelCtrl.curEffectLevel, ShownTiers(fx)
    if shown ~= ExpectedTiers(level) then
      return false, string.format("%s at effect level %d shows %s", TIERED_FX, level, shown)
    end
    print(string.format("demo effect tiers: %s at effect level %d shows %s", TIERED_FX, level, shown))
    if s.glitchShader ~= GLITCH_SHADER then
      return false, "the glitch draws with " .. s.glitchShader .. " where its shader list names " .. GLITCH_SHADER
    end
    print("demo glitch: UIGlitchUber draws with " .. s.glitchShader .. " from its template's shader list")
    LuaFramework.PanelManager.ClosePanelUI(s.glitchPanel)
    return true
  end,
}

-- A list of 200 items that builds only the cells in view: a drag of 40 rows shows items far down the list
-- with no more cells than the first screen had.
local LIST_ITEMS, ROW_HEIGHT, DRAG_ROWS = 200, 50, 40
Stages[#Stages + 1] = {
  name = "panel with a recycling list (panel manager)",
  start = function(s)
    s.shown, s.last = 0, -1
    LuaFramework.PanelManager.CreatePanel("UI_DemoList_Panel", function(self, panel)
      local list, info = panel.transform:Find("List"), panel.transform:Find("Info")
      if list == nil or info == nil then s.why = "the panel has no list or info page"; return end
      -- Both pages are hidden in the template: the tab navigator shows its first tab's.
      if not list.sceneObject.activeSelf or info.sceneObject.activeSelf then
        s.why = "the tab navigator did not show the first tab's page alone"; return
      end
      s.content = list:Find("Content")
      s.scroll = list.sceneObject:GetComponent("ReScrollRect")
      local warp = list.sceneObject:GetComponent("UIWarpContent")
      if s.scroll == nil or warp == nil then s.why = "the list has no scroll rect or recycling content"; return end
      s.panel, s.warp = panel, warp
      warp:AddInitFunction(s)
      warp.onInitializeItemLua = function(self, item, index)
        if self.first == nil then self.first = { index = index, name = item.name } end
        self.shown = self.shown + 1
        if index > self.last then self.last = index end
      end
      warp:Init(LIST_ITEMS)
      s.cells = s.content.childCount
    end, s)
  end,
  done = function(s)
    if s.why then return false, s.why end
    if s.panel == nil then return false end
    if not s.dragged then
      s.dragged = true
      local drag = PointerEventData.New()
      drag.position = Vector2.New(0, 0)
      s.scroll:OnBeginDrag(drag)
      drag.position = Vector2.New(0, DRAG_ROWS * ROW_HEIGHT)
      s.scroll:OnDrag(drag)
      s.scroll:OnEndDrag(drag)
      return false
    end
    if s.last < DRAG_ROWS then return false end
    if s.content.childCount > s.cells then
      return false, "the list made " .. s.content.childCount .. " cells where it had " .. s.cells
    end
    print(string.format("demo list: the tab navigator showed List; UIWarpContent of %dx%d cells bound %d items, "
                        .. "item %d first to %s, %d cells for them all", s.warp.cellWidth, s.warp.cellHeight,
                        LIST_ITEMS, s.first.index, s.first.name, s.cells))
    LuaFramework.PanelManager.ClosePanelUI(s.panel)
    return true
  end,
}

-- The quality setting's effect level reaches the particle stage's tiered effect when it is next enabled.
Stages[#Stages + 1] = {
  name = "quality level (device tool)",
  start = function(s)
    DeviceTool.ApplyGraphicLevel(4)
    if DeviceTool.eAALevel == nil then error("the device tool reports no anti-aliasing level") end
    s.low = DeviceTool.eAALevel
    DeviceTool.ApplyGraphicLevel(1)
    if DeviceTool.eAALevel == s.low then error("level 1 left the anti-aliasing level as level 4 set it") end
    local fx, before = tieredFx.fx, EffectLevelCtrl.curEffectLevel
    if fx == nil then error("no " .. TIERED_FX .. " from the particle stage") end
    local seen = {}
    for _, level in ipairs({ 3, 2, 1 }) do
      DeviceTool.SetEffectLevel(level)
      fx:SetActive(false)
      fx:SetActive(true)
      local shown = ShownTiers(fx)
      if shown ~= ExpectedTiers(level) then error(string.format("effect level %d shows %s", level, shown)) end
      seen[#seen + 1] = string.format("level %d shows %s", level, shown)
    end
    if before ~= 1 then DeviceTool.SetEffectLevel(before) end
    tieredFx.pool:UnSpawn(fx)
    tieredFx.fx = nil
    print("demo quality: " .. TIERED_FX .. " at effect " .. table.concat(seen, "; "))
  end,
}

-- One actor from the actor factory, driven through its controller: placed, its "Body" found through the
-- node-name table the configuration holder carries, hidden and shown; the next stage's timeline moves it.
-- The controller is the template's own, with its authored settings, and the level-of-detail template's
-- render assets dress the actor's skin with their material.
local drivenActor = { id = nil, actor = nil }
local ACTOR_LOD, ACTOR_BOUND_RADIUS, LOD_MATERIAL = "demo_actor_a_LOD1", 1.25, "DemoSkinLod1"
Stages[#Stages + 1] = {
  name = "actor driven by its controller (actor factory)",
  start = function(s)
    drivenActor.id = ActorFactory.Preload("demo_actor_a", nil, ACTOR_LOD, function() s.loaded = true end)
  end,
  done = function(s)
    if not s.loaded then return false end
    -- The demo's project names no game layers: the actor stays on the default one.
    local actor = ActorFactory.Get(drivenActor.id, 1, 1, 0, 0, 4, 0, 1, 100, "Default")
    if actor == nil then return false, "the factory gave no actor" end
    drivenActor.actor = actor
    if math.abs(actor.characterBoundRadius - ACTOR_BOUND_RADIUS) > 1e-4 then
      return false, string.format("the actor's bound radius is %.2f, its template says %.2f",
                                  actor.characterBoundRadius, ACTOR_BOUND_RADIUS)
    end
    local skinNode = actor.sceneObject.transform:Find("Model/Skin")
    local skin = skinNode and skinNode.sceneObject:GetComponent("SkinnedMeshRenderer")
    if skin == nil then return false, "the actor has no skin renderer at Model/Skin" end
    local material = skin.sharedMaterials[1]
    if material == nil or material.name ~= LOD_MATERIAL then
      return false, "the skin does not wear " .. LOD_MATERIAL .. " from " .. ACTOR_LOD
    end
    print(string.format("demo actor: %s with its template's controller (bound radius %.2f), skin from %s (%s)",
                        "demo_actor_a", actor.characterBoundRadius, ACTOR_LOD, material.name))
    local bodyId = actor.NodeNames:get_Item("Body")
    local body = actor:GetRoot(bodyId)
    if body == nil then return false, "the actor has no Body node" end
    actor.TmlPos = Vector3.New(1, 0, 4)
    local at = actor:GetNodePosition(bodyId)
    if math.abs(at.x - 1) > 1e-4 or math.abs(at.z - 4) > 1e-4 then
      return false, string.format("Body stands at (%.2f, %.2f, %.2f) after the actor moved to (1, 0, 4)",
                                  at.x, at.y, at.z)
    end
    actor:Show(false, false)
    if body.activeSelf or actor:IsDiplay() then return false, "the hidden actor still shows its Body" end
    actor:Show(true, false)
    if not body.activeSelf then return false, "the actor shown again keeps its Body hidden" end
    return true
  end,
}

-- A packed timeline whose tracks move its owner 3 m ahead, eased in over the clip, and leave it there, and
-- turn it a quarter round while it plays, turning it back at the end: the owner is the actor above, moved
-- through its controller.
local TIMELINE, TIMELINE_ASSET, SKILL_ROOT, OBJECT_KIND = "demo_move_tml", "demo_move", 1, 0
-- Degrees about the vertical axis of a rotation about that axis alone.
local function Yaw(q) return math.deg(2 * math.atan2(q.y, q.w)) end
local SPARK = "ParticleSystemTemplate01(Clone)"
Stages[#Stages + 1] = {
  name = "timeline moving an actor (battle engine)",
  -- The director finds its timeline among the loaded ones: the game loads it before the template's pool.
  start = function(s)
    s.actor = drivenActor.actor
    if s.actor == nil then error("no actor from the stage before") end
    YarvGame.ResourceModuleHelper.LoadAssetAsync(TIMELINE_ASSET, OBJECT_KIND, function(asset)
      if asset == nil then s.why = "cannot load " .. TIMELINE_ASSET; return end
      YarvGame.ResourceModuleHelper.LoadPrefabAsyncAndCreatePool(TIMELINE, function(pool)
        if pool == nil then s.why = "no pool for " .. TIMELINE else s.ready = true end
      end, SKILL_ROOT, false)
    end)
  end,
  done = function(s)
    if s.why then return false, s.why end
    if not s.ready then return false end
    if s.timeline == nil then
      s.from = s.actor.TmlPos
      s.timeline = BattleEngine.PlayTimeLine(TIMELINE, s.actor.sceneObject, nil)
      if s.timeline == nil then return false, "the timeline did not start" end
      return false
    end
    -- The effect track's spark follows the actor for its clip: the player loaded its template when it was
    -- made, with no preload asked for here.
    if s.actor.sceneObject.transform:Find(SPARK) ~= nil then s.sparked = true end
    local moved = s.actor.TmlPos.z - s.from.z
    if moved > 0.01 and moved < 2.99 then s.between = true end
    s.turned = math.max(s.turned or 0, Yaw(s.actor.TmlRot))
    if s.timeline:IsPlaying() then return false end
    if math.abs(moved - 3) > 1e-3 then return false, string.format("the actor moved %.2f m of 3", moved) end
    if not s.between then return false, "the actor jumped to its end without passing between" end
    if s.turned < 89 then return false, string.format("the actor turned %.1f degrees of 90", s.turned) end
    local yaw = Yaw(s.actor.TmlRot)
    if math.abs(yaw) > 0.1 then return false, string.format("the actor stays turned %.1f degrees", yaw) end
    if not s.sparked then return false, "the effect track spawned no " .. SPARK .. " on the actor" end
    print("demo timeline: the effect track spawned " .. SPARK .. " on the actor")
    ActorFactory.Release(s.actor)
    ActorFactory.Unload(drivenActor.id)
    drivenActor.actor = nil
    return true
  end,
}

-- The game's subtitle module: the video controller asks it for each line's text by the line's text id.
local SUBTITLE_TEXTS = { [9001] = "The demo's first subtitle line", [9002] = "and its second one" }
GL_Subtitle = GL_Subtitle or {}
function GL_Subtitle.GetTxt(id) return SUBTITLE_TEXTS[id] or ("no text " .. tostring(id)) end

-- A two-second video whose subtitle row (the table "vo/SubContent") shows two lines in turn: each must be
-- seen with its text while the video plays, and neither once the video is over.
local DEMO_SUBTITLE, DEMO_VIDEO = 1, "demo_talk.mp4"
Stages[#Stages + 1] = {
  name = "subtitle (video controller)",
  start = function(s)
    s.lines = {}
    LuaFramework.PanelManager.CreatePanel("UI_DemoVideo_Panel", function(self, panel)
      local video = panel.transform:Find("Video")
      s.ctrl = video and video.sceneObject:GetComponent("YarvVideoCtrl")
      if s.ctrl == nil then s.why = "the panel has no video controller"; return end
      s.panel, s.label, s.player = panel, s.ctrl.subTitle, s.ctrl.GetVideoPlayer
      if s.label == nil or s.player == nil then s.why = "the video controller has no subtitle label or player"; return end
      -- The panel is a copy of its template: its controller must drive the copy's own label.
      local own = panel.transform:Find("Video/SubTitle")
      if own == nil or s.label.sceneObject ~= own.sceneObject then s.why = "the subtitle label is not the panel's own"; return end
      local ok, why = pcall(s.ctrl.Init, s.ctrl, DEMO_SUBTITLE)
      if not ok then s.why = "no subtitle row " .. DEMO_SUBTITLE .. ": " .. tostring(why); return end
      s.ctrl:Prepare(DEMO_VIDEO, true, function() s.prepared = true end)
    end, s)
  end,
  done = function(s)
    if s.why then return false, s.why end
    if not s.prepared then return false end
    if not s.playing then
      if not s.player.isPrepared then return false, "the video " .. DEMO_VIDEO .. " did not prepare" end
      s.playing = true
      s.ctrl:Play()
      return false
    end
    s.ctrl:UpdateSubTittle(s.player.frame)
    local shown = s.label.sceneObject.activeSelf
    if shown and s.lines[#s.lines] ~= s.label.text then s.lines[#s.lines + 1] = s.label.text end
    if s.player.isPlaying then return false end
    local expected = SUBTITLE_TEXTS[9001] .. " / " .. SUBTITLE_TEXTS[9002]
    if table.concat(s.lines, " / ") ~= expected then
      return false, "the subtitle showed \"" .. table.concat(s.lines, " / ") .. "\", expected \"" .. expected .. "\""
    end
    if shown then return false, "the subtitle was still shown after the video" end
    s.ctrl:Release()
    LuaFramework.PanelManager.ClosePanelUI(s.panel)
    return true
  end,
}

-- A notice-style text whose picture the web server offers: the picture is packed into the panel's runtime
-- atlas, whose sprite asset the label's sprite tag names. Beside it an effect area clips the particles under
-- it to its stencil, and only those.
-- The picture's sprite is named by its file name without the extension. A second sprite and the text's material
-- come from the preload template, whose collector put them into the rich-text registry; a soft mask with its
-- texture fades an icon and a particle effect under it.
local PICTURE_FILE, PICTURE, PICTURE_ASSET = "demo_star.png", "demo_star", "EmojiNotice"
local ICONS, ICON, OUTLINE = "DemoIcons", "coin", "DemoOutline"
local SOFT_EDGE, SOFT_MASK_KEYWORD = "DemoSoftEdge", "UI_ALPHA_MASK"
local Collector = YarvGame.Runtime.Common.RichTextAssetsCollecter
local STENCIL_EQUAL, STENCIL_ALWAYS = 3, 8
local function RendererAt(panel, path)
  local node = panel.transform:Find(path)
  local renderer = node and node.sceneObject:GetComponent("ParticleSystemRenderer")
  if renderer == nil then error("the panel has no particle renderer at " .. path) end
  return renderer
end
Stages[#Stages + 1] = {
  name = "rich text with an atlas sprite and a masked effect (panel manager)",
  start = function(s)
    LuaFramework.PanelManager.CreatePanel("UI_DemoRich_Panel", function(self, panel)
      local ok, why = pcall(function()
        s.atlas = panel:GetComponent("UIRuntimeAtlas")
        s.downloader = panel:GetComponent("TextImageDownloaderHelper")
        local label, area = panel.transform:Find("Label"), panel.transform:Find("EffectArea")
        s.label = label and label.sceneObject:GetComponent("RichText")
        s.mask = area and area.sceneObject:GetComponent("YarvEffectMask")
        if not (s.atlas and s.downloader and s.label and s.mask) then
          error("the panel lacks its atlas, downloader, label or effect mask")
        end
        s.inside, s.outside = RendererAt(panel, "EffectArea/Spark"), RendererAt(panel, "OutsideSpark")
        local soft, icon = panel.transform:Find("SoftMask"), panel.transform:Find("SoftMask/Content/Icon")
        s.softMask = soft and soft.sceneObject:GetComponent("UIAlphaMask")
        s.icon = icon and icon.sceneObject:GetComponent("Graphic")
        if not (s.softMask and s.icon) then error("the panel lacks its soft mask or the icon under it") end
        s.glow = RendererAt(panel, "SoftMask/Content/Glow")
      end)
      if not ok then s.why = why; return end
      s.panel = panel
      s.downloader:InitStringAndDownloadImage("<image>/" .. PICTURE_FILE .. "</image> the demo's star",
        function(text, found) s.placeholder = found end,
        function(text, replaced) s.text, s.replaced = text, replaced end, false)
    end, s)
  end,
  done = function(s)
    if s.why then return false, s.why end
    if s.text == nil then return false end
    if not s.placeholder or not s.replaced then return false, "the picture " .. PICTURE_FILE .. " did not reach the text" end
    local text = s.text .. " and <sprite=\"" .. ICONS .. "\" name=\"" .. ICON .. "\"> in <material=\"" .. OUTLINE
                 .. "\">gold</material>"
    s.label.text = text
    local tags = s.label.spriteTags
    if #tags ~= 2 or not tags[1]:find(PICTURE, 1, true) or not tags[2]:find(ICONS, 1, true) then
      return false, "the label shows no inline sprites of " .. PICTURE .. " and " .. ICONS .. " in \"" .. text .. "\""
    end
    if Collector.GetSpriteAssetByName(ICONS) == nil then
      return false, "the sprite asset " .. ICONS .. " the label names is not in the rich-text registry"
    end
    local outline = Collector.GetFontMaterialByName(OUTLINE)
    if outline == nil or outline.name ~= OUTLINE then
      return false, "the material " .. OUTLINE .. " the label names is not in the rich-text registry"
    end
    if s.atlas.Atlas:GetSprite(PICTURE) == nil then return false, "the runtime atlas packed no " .. PICTURE end
    local sprites = YarvGame.Runtime.Common.RichTextAssetsCollecter.GetSpriteAssetByName(PICTURE_ASSET)
    if sprites == nil or sprites ~= s.atlas.spriteAsset or sprites:GetSpriteIndexFromName(PICTURE) < 0 then
      return false, "the sprite asset " .. PICTURE_ASSET .. " the label names does not resolve " .. PICTURE
    end
    local mask = s.mask.maskMaterialCopy
    local stencil = mask and mask:GetFloat("_Stencil") or 0
    if stencil <= 0 then return false, "the effect mask wrote no stencil value" end
    local inside, outside = s.inside.materials[1], s.outside.materials[1]
    if inside:GetFloat("_StencilComp") ~= STENCIL_EQUAL or inside:GetFloat("_Stencil") ~= stencil then
      return false, "the effect under the mask does not test its stencil value " .. stencil
    end
    if outside:GetFloat("_StencilComp") ~= STENCIL_ALWAYS then return false, "the effect outside the mask was masked" end
    local edge = s.softMask.MaskTex
    if edge == nil or edge.name ~= SOFT_EDGE then return false, "the soft mask has no texture " .. SOFT_EDGE end
    local iconMaterial, glowMaterial = s.icon.materialForRendering, s.glow.materials[1]
    if not (iconMaterial and iconMaterial:IsKeywordEnabled(SOFT_MASK_KEYWORD)) then
      return false, "the icon under the soft mask draws unmasked"
    end
    if not (glowMaterial and glowMaterial:IsKeywordEnabled(SOFT_MASK_KEYWORD)) then
      return false, "the effect under the soft mask draws unmasked"
    end
    print(string.format("demo rich text: %d inline sprites, %s from the runtime atlas's %s and %s from %s; %s and %s "
                        .. "from the preload template's collector", #tags, PICTURE, PICTURE_ASSET, ICON, ICONS, ICONS,
                        OUTLINE))
    print("demo soft mask: UIAlphaMask with MaskTex " .. edge.name .. " masks Icon and Glow (" .. SOFT_MASK_KEYWORD .. ")")
    LuaFramework.PanelManager.ClosePanelUI(s.panel)
    return true
  end,
}

-- The last stage, after every other: frames that replay the earlier stages' pooled work (each frame an actor
-- spawned and given back to its pool, a particle system taken and given back) until every pool is warm and the
-- script engine has compiled the frame's loops (its machine code registers with the unwinder, which allocates),
-- then over a window of frames whose heap allocations are counted. The count needs the bench's allocation counter
-- in the client (tools/demo/run_demo.py --preload); without it the line says they were not counted. The
-- scripts' own objects live in the script engine's arena, which the counter does not see: the bytes it handed
-- out over the window are measured beside, with its collector held still meanwhile.
local STEADY_WARM_FRAMES, STEADY_FRAMES = 120, 120
local function AllocationCounter()
  local ok, ffi = pcall(require, "ffi")
  if not ok then return nil end
  local found, counter = pcall(function()
    ffi.cdef([[
      unsigned long long yarv_alloc_count(void);
      unsigned long long yarv_alloc_thread_count(void);
      void yarv_alloc_trace(int open);
    ]])
    local C = ffi.C
    return { total = C.yarv_alloc_count, thread = C.yarv_alloc_thread_count, trace = C.yarv_alloc_trace }
  end)
  return found and counter or nil
end
local function OpenWindow(s)
  collectgarbage("stop")
  s.scriptKB = collectgarbage("count")
  if s.counter then
    s.total, s.thread = s.counter.total(), s.counter.thread()
    s.counter.trace(1)
  end
end
local function CloseWindow(s)
  local scriptKB = collectgarbage("count") - s.scriptKB
  collectgarbage("restart")
  local counted = "allocations not counted"
  if s.counter then
    s.counter.trace(0)
    counted = string.format("%d allocations (%d on the scripts' thread)", tonumber(s.counter.total() - s.total),
                            tonumber(s.counter.thread() - s.thread))
  end
  print(string.format("demo steady frames: %d frames, %s, %.1f KB of script objects", STEADY_FRAMES, counted,
                      scriptKB))
end
Stages[#Stages + 1] = {
  name = "steady frames (every pool warm)",
  start = function(s)
    s.actors = YarvGame.ResourceModuleHelper.GetPool("demo_actor_a")
    if s.actors == nil then error("no pool for demo_actor_a") end
    s.at, s.facing = Vector3.New(0, 0, 4), Quaternion.New(0, 0, 0, 1)
    s.counter = AllocationCounter()
    s.frame = 0
  end,
  -- The counts are read at the same point of consecutive frames, so the window holds whole frames.
  done = function(s)
    s.frame = s.frame + 1
    if s.frame == STEADY_WARM_FRAMES + 1 then
      OpenWindow(s)
    elseif s.frame == STEADY_WARM_FRAMES + STEADY_FRAMES + 1 then
      CloseWindow(s)
      return true
    end
    local actor = s.actors:Spawn(s.at, s.facing)
    if actor == nil then return false, "the pool of demo_actor_a spawned nothing" end
    s.actors:UnSpawn(actor)
    local system = ParticleSystemPool.GetNewParticleSystem(PSTemplateType.ApplyActiveColorSpace)
    if system == nil then return false, "the particle system pool gave none" end
    ParticleSystemPool.UnSpawn(PSTemplateType.ApplyActiveColorSpace, system)
    return false
  end,
}

EnterGame = {}
function EnterGame.Enter(hasRole)
  print("EnterGame.Enter(" .. tostring(hasRole) .. ")")
  -- The run command's boot-only option stops here, as the demo did before it had stages.
  if os.getenv("YARV_DEMO_BOOT_ONLY") == "1" then
    EscapeModule.Quit()
  else
    RunStages()
  end
end
function EnterGame.OnReloginEnd() end
function EnterGame.OnServerVersionSync() end

UpdateBeat:Add(function()
  if pendingGameLogin then
    pendingGameLogin = false
    StartUpController.Instance:OnBtnGameLogin(1)
  end
end)

function Main() frame.GetGameManager():LuaOK() end
