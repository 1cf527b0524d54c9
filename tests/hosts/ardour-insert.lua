-- ardour7-lua ardour-insert.lua SESSION_DIR NAME UNIQUE_ID GAIN
-- Opens the session, inserts the VST 2 plug-in with UNIQUE_ID first on the
-- track, prints what Ardour sees of it, sets parameter 0 to GAIN and saves.
local dir, name, uniqueID, gain = arg[1], arg[2], arg[3], tonumber(arg[4])
assert(AudioEngine:set_backend("None (Dummy)", "", ""), "no dummy audio backend")
assert(load_session(dir, name), "cannot open the session in " .. dir)

local track = Session:route_by_name("Take")
assert(not track:isnil(), "the session has no track 'Take'")
local processor = ARDOUR.LuaAPI.new_plugin(Session, uniqueID, ARDOUR.PluginType.LXVST, "")
assert(not processor:isnil(), "Ardour found no VST 2 plug-in with the unique ID " .. uniqueID)
assert(track:add_processor_by_index(processor, 0, nil, true) == 0, "Ardour refused to insert the plug-in")

local insert = processor:to_insert()
local plugin = insert:plugin(0)
print("saw name: " .. plugin:name())
print("saw maker: " .. plugin:maker())
print("saw unique ID: " .. plugin:unique_id())
print("saw inputs/outputs: " .. insert:input_streams():n_audio() .. "/" .. insert:output_streams():n_audio())
print("saw parameters: " .. plugin:parameter_count())
for i = 0, plugin:parameter_count() - 1 do
  print("saw parameter " .. i .. ": " .. plugin:parameter_label(i) ..
        " = " .. ARDOUR.LuaAPI.get_processor_param(processor, i, true))
end

assert(ARDOUR.LuaAPI.set_processor_param(processor, 0, gain), "cannot set parameter 0")
print("set parameter 0 = " .. ARDOUR.LuaAPI.get_processor_param(processor, 0, true))
Session:save_state("", false, false, false, false, false)
close_session()
