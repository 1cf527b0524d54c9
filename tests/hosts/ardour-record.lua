-- ardour7-lua ardour-record.lua SESSION_DIR NAME SECONDS
-- Creates a 48 kHz session with one stereo track and records a take of
-- SECONDS on the dummy backend (in real time), with the region fades off.
-- Prints "take FRAMES" for the caller, which then replaces the take files.
local dir, name, seconds = arg[1], arg[2], tonumber(arg[3])
assert(AudioEngine:set_backend("None (Dummy)", "", ""), "no dummy audio backend")
assert(create_session(dir, name, 48000), "cannot create a session in " .. dir)
-- Ardour 8 keeps a new session's range in musical time, whose ticks are 12.5
-- frames apart at 120 bpm: the range the export renders would end up to 6
-- frames before or after the take. In audio time it ends with the take.
if Session:cfg().set_default_time_domain then
  Session:cfg():set_default_time_domain(Temporal.TimeDomain.AudioTime)
end

local track = Session:new_audio_track(2, 2, nil, 1, "Take", ARDOUR.PresentationInfo.max_order,
                                      ARDOUR.TrackMode.Normal, true, false):front()
track:rec_enable_control():set_value(1, PBD.GroupControlDisposition.NoGroup)
Session:maybe_enable_record(false)
Session:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
ARDOUR.LuaAPI.usleep(math.floor(seconds * 1000000))
Session:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
ARDOUR.LuaAPI.usleep(500000)

Session:cfg():set_use_region_fades(false)
-- On a busy machine Ardour sometimes leaves an empty region at the start
-- beside the take; it holds no audio and goes.
local playlist = track:playlist()
local empty = {}
for region in playlist:region_list():iter() do
  if region:length():samples() == 0 then empty[#empty + 1] = region end
end
for _, region in ipairs(empty) do playlist:remove_region(region) end
local takes = 0
for region in playlist:region_list():iter() do
  local audio = region:to_audioregion()
  audio:set_fade_in_active(false)
  audio:set_fade_out_active(false)
  print("take " .. region:length():samples() .. " at " .. region:position():samples())
  takes = takes + 1
end
assert(takes == 1, "expected one recorded take, found " .. takes)
Session:save_state("", false, false, false, false, false)
close_session()
