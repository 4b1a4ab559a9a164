-- The demo's game scripts: just enough of them to take the client from the hand-over into the game.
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

EnterGame = {}
function EnterGame.Enter(hasRole)
  print("EnterGame.Enter(" .. tostring(hasRole) .. ")")
  EscapeModule.Quit()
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
