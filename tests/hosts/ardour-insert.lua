-- ardour7-lua ardour-insert.lua SESSION_DIR NAME TYPE ID GAIN
-- Opens the session, inserts the plug-in first on the track (TYPE LXVST with
-- its unique ID, or LV2 with its URI), prints what Ardour sees of it, sets
-- its first control to GAIN and saves.
local dir, name, kind, id, gain = arg[1], arg[2], arg[3], arg[4], tonumber(arg[5])
assert(AudioEngine:set_backend("None (Dummy)", "", ""), "no dummy audio backend")
assert(load_session(dir, name), "cannot open the session in " .. dir)

local track = Session:route_by_name("Take")
assert(not track:isnil(), "the session has no track 'Take'")
local processor = ARDOUR.LuaAPI.new_plugin(Session, id, ARDOUR.PluginType[kind], "")
assert(not processor:isnil(), "Ardour found no " .. kind .. " plug-in " .. id)
assert(track:add_processor_by_index(processor, 0, nil, true) == 0, "Ardour refused to insert the plug-in")

local insert = processor:to_insert()
local plugin = insert:plugin(0)
print("saw name: " .. plugin:name())
print("saw maker: " .. plugin:maker())
print("saw unique ID: " .. plugin:unique_id())
print("saw inputs/outputs: " .. insert:input_streams():n_audio() .. "/" .. insert:output_streams():n_audio())

-- Ardour counts every port of an LV2 plug-in as a parameter; the controls
-- are the control inputs, numbered from 0 as the LuaAPI's parameter calls
-- take them.
local controls = {}
for i = 0, plugin:parameter_count() - 1 do
  if plugin:parameter_is_control(i) and plugin:parameter_is_input(i) then
    controls[#controls + 1] = i
  end
end
print("saw parameters: " .. #controls)
for n, i in ipairs(controls) do
  local value = ARDOUR.LuaAPI.get_processor_param(processor, n - 1, true)
  local _, described = plugin:get_parameter_descriptor(i, ARDOUR.ParameterDescriptor())
  local range = described[2]
  print("saw parameter " .. (n - 1) .. ": " .. plugin:parameter_label(i) .. " = " .. value)
  print("saw range " .. (n - 1) .. ": " .. range.lower .. " to " .. range.upper .. ", default " .. range.normal)
end

assert(#controls > 0, "the plug-in has no control input")
assert(ARDOUR.LuaAPI.set_processor_param(processor, 0, gain), "cannot set parameter 0")
local value = ARDOUR.LuaAPI.get_processor_param(processor, 0, true)
print("set parameter 0 = " .. value)
-- The format Ardour shows the value in where the plug-in gives no text.
local _, described = plugin:get_parameter_descriptor(controls[1], ARDOUR.ParameterDescriptor())
if described[2].print_fmt ~= "" then
  print("saw display 0: " .. string.format(described[2].print_fmt, value))
end
Session:save_state("", false, false, false, false, false)
close_session()
