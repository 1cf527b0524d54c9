-- ardour7-lua ardour-find.lua SESSION_DIR TYPE UNIQUE_ID
-- In a new session, prints what Ardour lists of the plug-in of TYPE (LXVST,
-- VST3) with UNIQUE_ID among the plug-ins it found on its own search path.
local dir, kind, uniqueID = arg[1], ARDOUR.PluginType[arg[2]], arg[3]
assert(AudioEngine:set_backend("None (Dummy)", "", ""), "no dummy audio backend")
assert(create_session(dir, "find", 48000), "cannot create a session in " .. dir)
for info in ARDOUR.LuaAPI.list_plugins():iter() do
  if info.type == kind and info.unique_id == uniqueID then
    print("saw name: " .. info.name)
    print("saw maker: " .. info.creator)
    print("saw path: " .. info.path)
  end
end
close_session()
