-- ardour7-lua ardour-find.lua SESSION_DIR UNIQUE_ID
-- In a new session, prints what Ardour lists of the VST 2 plug-in with
-- UNIQUE_ID among the plug-ins it found on its own search path.
local dir, uniqueID = arg[1], arg[2]
assert(AudioEngine:set_backend("None (Dummy)", "", ""), "no dummy audio backend")
assert(create_session(dir, "find", 48000), "cannot create a session in " .. dir)
for info in ARDOUR.LuaAPI.list_plugins():iter() do
  if info.type == ARDOUR.PluginType.LXVST and info.unique_id == uniqueID then
    print("saw name: " .. info.name)
    print("saw maker: " .. info.creator)
    print("saw path: " .. info.path)
  end
end
close_session()
