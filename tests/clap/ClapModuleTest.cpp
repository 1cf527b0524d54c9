// Drives the built CLAP module the way a CLAP host does, through clap_entry
// only (the host side in hosts/clap), and holds its output to the VST 2
// module's, bit for bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "EditionReference.h"
#include "HeapInUse.h"
#include "HostFloatingPointMode.h"
#include "dsp/Bits.h"
#include "hosts/clap/EventList.h"
#include "hosts/clap/HostRecord.h"
#include "hosts/clap/MemoryInputStream.h"
#include "hosts/clap/MemoryOutputStream.h"
#include "hosts/clap/PluginInstance.h"
#include "hosts/clap/PluginModule.h"
#include "interfaces/clap/Extensions.h"

namespace clap = ombrel::clap;
using ombrel::hosts::clap::EventList;
using ombrel::hosts::clap::HostRecord;
using ombrel::hosts::clap::MemoryInputStream;
using ombrel::hosts::clap::MemoryOutputStream;
using ombrel::hosts::clap::PluginInstance;
using ombrel::hosts::clap::PluginModule;
using ombrel::test::bitsOf;
using ombrel::test::expectEditionBits;
using ombrel::test::GainRun;
using ombrel::test::heardGain;
using ombrel::test::HostMode;
using ombrel::test::Stereo;
using ombrel::test::stereoSignal;
using ombrel::test::vst2Render;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Built once, on the first call, and shared. Some tests write its 40000 frames out as a block
// length, so the two must change together.
const Stereo& stream()
{
    static const Stereo signal = stereoSignal(40000, 11);
    return signal;
}

// A value event as the plug-in should read it: the gain it sets, and the
// frame from which it holds.
struct Event {
    std::uint32_t time;
    double value;
    // The defaults describe an event for the gain; tests override one of these fields to make an
    // event that must be ignored.
    clap::Id paramId = 0;
    std::uint16_t type = clap::kEventParamValue;
    std::uint16_t space = clap::kCoreEventSpace;

    bool isGain() const { return paramId == 0 && type == clap::kEventParamValue && space == clap::kCoreEventSpace; }
};

struct Block {
    std::uint32_t frames;
    std::vector<Event> events;
};

// The VST 2 module, its gain set at each point where a CLAP value event
// takes effect: from its own frame, or the last frame for an event past the
// block, or the previous event's frame for one before it.
Stereo vstRender(const Stereo& in, const std::vector<Block>& blocks)
{
    std::vector<GainRun> runs;
    double value = 1.0;
    const auto run = [&](std::uint32_t from, std::uint32_t to) {
        if (to > from)
            runs.push_back({to - from, static_cast<float>(value)});
    };
    for (const Block& block : blocks) {
        std::uint32_t at = 0;
        for (const Event& event : block.events) {
            if (!event.isGain())
                continue;
            const std::uint32_t time = std::clamp(event.time, at, std::max(block.frames, 1u) - 1);
            run(at, time);
            at = time;
            value = heardGain(event.value);
        }
        run(at, block.frames);
    }
    return vst2Render(in, runs);
}

// Where the output goes: into buffers of its own, over the input of the same channel, or over the
// input of the other channel. In the last two the plug-in must have read an input frame before it
// writes there.
enum class Wiring { Separate, InPlace, Crossed };

// Adds the events in the order of the block, unsorted and with those not meant for the gain, so
// that skipping and clamping are left to the plug-in.
EventList eventsOf(const Block& block)
{
    EventList events;
    for (const Event& e : block.events)
        events.add(e.time, e.value, e.paramId, e.type, e.space);
    return events;
}

// Runs `in` through an active, processing instance, one process call per block.
Stereo clapRender(PluginInstance& plugin, const Stereo& in, const std::vector<Block>& blocks,
                  Wiring wiring = Wiring::Separate)
{
    // A copy, because two of the wirings write over the input and callers use the same signal
    // again.
    Stereo work = in;
    // The fill value marks the frames that no process call has written.
    Stereo out{std::vector<float>(in.left.size(), -7.0f), std::vector<float>(in.right.size(), -7.0f)};
    std::size_t at = 0;
    for (const Block& block : blocks) {
        const float* inputs[] = {work.left.data() + at, work.right.data() + at};
        float* outputs[] = {out.left.data() + at, out.right.data() + at};
        if (wiring == Wiring::InPlace) {
            outputs[0] = work.left.data() + at;
            outputs[1] = work.right.data() + at;
        } else if (wiring == Wiring::Crossed) {
            outputs[0] = work.right.data() + at;
            outputs[1] = work.left.data() + at;
        }
        EXPECT_EQ(plugin.process(inputs, outputs, block.frames, eventsOf(block)), clap::kProcessContinue);
        at += block.frames;
    }
    switch (wiring) {
    case Wiring::Separate: return out;
    case Wiring::InPlace: return work;
    // The left output was written over the right input, so the two are swapped back here.
    case Wiring::Crossed: return {work.right, work.left};
    }
    return out;
}

// Random blocks of 1 to 4096 frames (many short ones), each with a few value
// events in time order: values inside 0 to 1, outside it and NaN, several at
// one frame, one at frame 0, some past the block, and events that are not the
// gain's.
std::vector<Block> randomBlocks(std::size_t total, unsigned seed, bool sorted = true)
{
    // The standard fixes the sequence of mt19937, so a seed gives the same block lengths and event
    // times on each platform.
    std::mt19937 random(seed);
    std::vector<Block> blocks;
    for (std::size_t done = 0; done < total;) {
        // One block in four may have up to 4096 frames, the others up to 64.
        const std::uint32_t longest = random() % 4 == 0 ? 4096 : 64;
        // The last block is cut to what is left, so the lengths add up to exactly `total`, as
        // clapRender needs to stay inside its buffers.
        const auto frames = static_cast<std::uint32_t>(
            std::min<std::size_t>(1 + random() % longest, total - done));
        Block block{frames, {}};
        const int count = static_cast<int>(random() % 5);
        for (int i = 0; i < count; ++i) {
            // Times reach an eighth past the block: with 64 frames they run from 0 to 72, and 64
            // and above lie outside.
            Event event{static_cast<std::uint32_t>(random() % (frames + frames / 8 + 1)),
                        std::uniform_real_distribution<double>(0.0, 1.0)(random)};
            // Seven of the twelve draws change one field; the other five leave a plain gain event.
            switch (random() % 12) {
            case 0: event.time = 0; break;
            case 1: event.value = kNaN; break;
            case 2: event.value = 1.0 + event.value; break;
            case 3: event.value = -event.value; break;
            case 4: event.paramId = 1; break;
            case 5: event.type = 6; break;  // a modulation
            case 6: event.space = 1; break;
            default: break;
            }
            block.events.push_back(event);
        }
        // A stable sort keeps events at one frame in the order they were drawn, and that order
        // decides which value holds. Without sorting, times may go backwards, and an event then
        // acts at the frame of the one before it.
        if (sorted)
            std::stable_sort(block.events.begin(), block.events.end(),
                             [](const Event& a, const Event& b) { return a.time < b.time; });
        blocks.push_back(block);
        done += frames;
    }
    return blocks;
}

std::vector<unsigned char> stateOf(double gain, std::uint32_t format = 1, const char* magic = "Ombg")
{
    std::vector<unsigned char> bytes(magic, magic + 4);
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<unsigned char>(format >> (8 * i)));
    const auto bits = ombrel::bitCast<std::uint64_t>(gain);
    for (int i = 0; i < 8; ++i)
        bytes.push_back(static_cast<unsigned char>(bits >> (8 * i)));
    return bytes;
}

class ClapModule : public ::testing::Test {
protected:
    // Loads the module once for the whole suite, so a test that changes module-wide state must put
    // it back.
    static void SetUpTestSuite()
    {
        module = new PluginModule(OMBREL_CLAP_MODULE_PATH);
        ASSERT_TRUE(module->ready()) << module->error();
    }
    static void TearDownTestSuite()
    {
        delete module;
        module = nullptr;
    }

    static inline PluginModule* module = nullptr;
    // GoogleTest makes a new fixture for each test, so the calls recorded here come from the
    // running test alone.
    HostRecord host;
};

// An instance that is active and processing.
struct Running : PluginInstance {
    // Uses EXPECT throughout, since the ASSERT macros return from the function and cannot stand in
    // a constructor. Activation has to come before processing starts.
    Running(const PluginModule& module, HostRecord& host) : PluginInstance(module, host)
    {
        EXPECT_TRUE(ready());
        EXPECT_TRUE(activate());
        EXPECT_TRUE(startProcessing());
    }
};

// Sets the gain without processing a frame, so the sound still ringing in the plug-in is not moved
// on.
void flushValue(PluginInstance& plugin, double value)
{
    EventList events;
    events.addValue(0, value);
    plugin.flush(events);
}

}  // namespace

TEST_F(ClapModule, EntryCountsItsInitCallsAndGivesOneFactoryWithOnePlugin)
{
    const clap::PluginEntry& entry = module->entry();
    EXPECT_EQ(entry.version.major, 1u);
    EXPECT_EQ(entry.version.minor, 2u);
    const auto* factory = &module->factory();
    // Near misses and a foreign id: the name has to match in full.
    for (const char* id : {"clap.plugin-factory.draft", "", "clap.preset-discovery-factory"})
        EXPECT_EQ(entry.getFactory(id), nullptr) << id;

    // A second init and one deinit leave the module initialised; the last
    // deinit takes the factory away, and a new init brings it back.
    ASSERT_TRUE(entry.init(OMBREL_CLAP_MODULE_PATH));
    // The fixture's module already holds one init, so the count goes 1, 2, 1 here and reaches 0
    // only with the next deinit.
    entry.deinit();
    EXPECT_EQ(entry.getFactory(clap::kPluginFactoryId), factory);
    entry.deinit();
    EXPECT_EQ(entry.getFactory(clap::kPluginFactoryId), nullptr);
    // Brings the count back to one, which the later tests of the suite and the unloading of the
    // module rely on.
    ASSERT_TRUE(entry.init(OMBREL_CLAP_MODULE_PATH));
    EXPECT_EQ(entry.getFactory(clap::kPluginFactoryId), factory);

    EXPECT_EQ(factory->getPluginCount(factory), 1u);
    EXPECT_EQ(factory->getPluginDescriptor(factory, 1), nullptr);
    const clap::PluginDescriptor* d = factory->getPluginDescriptor(factory, 0);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->version.major, 1u);
    EXPECT_EQ(d->version.minor, 2u);
    EXPECT_STREQ(d->id, "example.ombrel.demo");
    EXPECT_STREQ(d->name, "Ombrel Demo");
    EXPECT_STREQ(d->vendor, "Ombrel Audio");
    EXPECT_STREQ(d->url, "https://www.ombrel.example/");
    EXPECT_STREQ(d->versionText, "1.0.0");
    EXPECT_GT(std::strlen(d->description), 10u);
    std::vector<std::string> features;
    // The list ends with a null pointer and carries no count.
    for (const char* const* f = d->features; *f; ++f)
        features.emplace_back(*f);
    EXPECT_NE(std::find(features.begin(), features.end(), "audio-effect"), features.end());
    EXPECT_NE(std::find(features.begin(), features.end(), "stereo"), features.end());
    EXPECT_EQ(std::find(features.begin(), features.end(), "instrument"), features.end());

    // Ids are compared whole and with their case; a longer id or other capitals find nothing.
    for (const char* id : {"example.ombrel.demo2", "", "Example.Ombrel.Demo"})
        EXPECT_EQ(factory->createPlugin(factory, host.record(), id), nullptr) << id;
    EXPECT_EQ(factory->createPlugin(factory, host.record(), nullptr), nullptr);
    EXPECT_EQ(factory->createPlugin(factory, nullptr, d->id), nullptr);
    // Creating asks nothing of the host.
    const clap::Plugin* plugin = factory->createPlugin(factory, host.record(), d->id);
    ASSERT_NE(plugin, nullptr);
    EXPECT_EQ(plugin->desc, d);
    EXPECT_EQ(host.calls(), 0);
    // This plug-in was created without a PluginInstance, so it has to be destroyed by hand.
    plugin->destroy(plugin);
}

TEST_F(ClapModule, OffersStereoPortsOneGainAndNoLatency)
{
    PluginInstance plugin(*module, host);
    ASSERT_TRUE(plugin.ready());
    ASSERT_NE(plugin.audioPorts(), nullptr);
    ASSERT_NE(plugin.params(), nullptr);
    ASSERT_NE(plugin.state(), nullptr);
    ASSERT_NE(plugin.latency(), nullptr);
    const clap::Plugin* p = &plugin.plugin();
    for (bool isInput : {true, false}) {
        SCOPED_TRACE(isInput ? "input" : "output");
        EXPECT_EQ(plugin.audioPorts()->count(p, isInput), 1u);
        clap::AudioPortInfo info;
        ASSERT_TRUE(plugin.audioPorts()->get(p, 0, isInput, &info));
        EXPECT_EQ(info.id, 0u);
        EXPECT_EQ(info.flags, clap::kAudioPortIsMain);
        EXPECT_EQ(info.channelCount, 2u);
        EXPECT_STREQ(info.portType, "stereo");
        // Names the port on the other side, by its id, that may share this one's buffers. Each
        // side pairs with port 0 of the other, which lets a host process in place.
        EXPECT_EQ(info.inPlacePair, 0u);
        EXPECT_GT(std::strlen(info.name), 0u);
        // There is one port a side, so index 1 is already out of range.
        EXPECT_FALSE(plugin.audioPorts()->get(p, 1, isInput, &info));
    }
    EXPECT_EQ(plugin.params()->count(p), 1u);
    clap::ParamInfo info;
    ASSERT_TRUE(plugin.params()->getInfo(p, 0, &info));
    EXPECT_EQ(info.id, 0u);
    EXPECT_EQ(info.flags, clap::kParamIsAutomatable);
    EXPECT_STREQ(info.name, "Gain");
    EXPECT_STREQ(info.module, "");
    EXPECT_EQ(info.minValue, 0.0);
    EXPECT_EQ(info.maxValue, 1.0);
    EXPECT_EQ(info.defaultValue, 1.0);
    EXPECT_FALSE(plugin.params()->getInfo(p, 1, &info));
    EXPECT_EQ(plugin.value(), 1.0);
    double value = 0.0;
    // Parameter 1 does not exist, and asking for it must fail rather than give the gain.
    EXPECT_FALSE(plugin.params()->getValue(p, 1, &value));
    EXPECT_EQ(plugin.latency()->get(p), 0u);
    // An extension that is not offered must come back as null, since a host calls through whatever
    // pointer it gets.
    for (const char* id : {"clap.tail", "clap.render", "clap.gui", "", "clap.params.draft"})
        EXPECT_EQ(p->getExtension(p, id), nullptr) << id;
    EXPECT_EQ(p->getExtension(p, nullptr), nullptr);
}

// Random blocks with random value events inside them, every wiring, as the
// VST 2 module gives with its gain set at the same frames.
TEST_F(ClapModule, OutputEqualsTheVstModuleBitForBit)
{
    const std::size_t total = stream().left.size();
    const struct {
        const char* name;
        std::vector<Block> blocks;
        Wiring wiring;
    } cases[] = {
        {"one block, no event", {{40000, {}}}, Wiring::Separate},
        {"one frame a block, an event in every other", [] {
             std::vector<Block> b(40000, Block{1, {}});
             for (std::size_t i = 0; i < b.size(); i += 2)
                 b[i].events.push_back({0, (i % 7) / 6.0});
             return b;
         }(), Wiring::InPlace},
        {"random blocks and events, separate", randomBlocks(total, 1), Wiring::Separate},
        {"random blocks and events, in place", randomBlocks(total, 2), Wiring::InPlace},
        {"random blocks and events, crossed", randomBlocks(total, 3), Wiring::Crossed},
        {"events out of order", randomBlocks(total, 4, false), Wiring::Separate},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Running plugin(*module, host);
        expectEditionBits(clapRender(plugin, stream(), c.blocks, c.wiring), vstRender(stream(), c.blocks));
    }
}

// Without two stereo buffers a block is refused, writes nothing and still
// takes its events.
TEST_F(ClapModule, BlocksWithoutStereoBuffersAreRefusedAndKeepTheirEvents)
{
    Running plugin(*module, host);
    // The 9.0 in `c` shows whether a refused block wrote to its output.
    std::vector<float> a(64, 0.5f), b(64, 0.5f), c(64, 9.0f);
    float* channels[] = {a.data(), b.data()};
    float* outputs[] = {c.data(), nullptr};
    float* none[] = {nullptr, nullptr};
    EventList events;
    events.addValue(10, 0.25);
    const struct {
        const char* name;
        float** in;
        std::uint32_t inChannels, inCount;
        float** out;
    } cases[] = {
        {"no input port", channels, 2, 0, channels},
        {"one input channel", channels, 1, 1, channels},
        {"a missing output channel", channels, 2, 1, outputs},
        {"no channel array", nullptr, 2, 1, channels},
        {"null channels", none, 2, 1, channels},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // Back to 1.0 each time, so that the 0.25 read below can only come from this block's own
        // event.
        flushValue(plugin, 1.0);
        clap::AudioBuffer in{k.in, nullptr, k.inChannels, 0, 0};
        clap::AudioBuffer out{k.out, nullptr, 2, 0, 0};
        // Filled in by hand because the cases need port and channel counts that do not fit the
        // arrays. The -1 says that there is no steady time, and the null pointers stand for no
        // transport and no output events.
        const clap::Process block{-1, 64, nullptr, &in, &out, k.inCount, 1, events.list(), nullptr};
        EXPECT_EQ(plugin.plugin().process(&plugin.plugin(), &block), clap::kProcessError);
        EXPECT_EQ(plugin.value(), 0.25);
        EXPECT_EQ(c[0], 9.0f);
    }
    // In four of the five cases `a` is the left output too, so its first sample tells whether one
    // of them was written.
    EXPECT_EQ(a[0], 0.5f);
}

// flush sets the value while nothing is processed, inactive (main thread)
// and active (audio thread); the last of its value events counts.
TEST_F(ClapModule, FlushSetsTheValueOutsideProcessing)
{
    PluginInstance plugin(*module, host);
    ASSERT_TRUE(plugin.ready());
    const struct {
        std::vector<Event> events;
        double value;
    } cases[] = {
        {{{0, 0.25}}, 0.25},
        {{{0, 0.25}, {90, 0.75}}, 0.75},
        {{{0, 0.5}, {0, 0.1, 1}, {0, 0.1, 0, 6}, {0, 0.1, 0, 5, 3}}, 0.5},
        {{{0, kNaN}}, 0.0},
        {{{0, 3.0}}, 1.0},
        {{{0, -0.5}}, 0.0},
        {{}, 0.0},
    };
    for (const auto& c : cases) {
        plugin.flush(eventsOf({0, c.events}));
        EXPECT_EQ(plugin.value(), c.value);
    }
    flushValue(plugin, 0.375);
    ASSERT_TRUE(plugin.activate());
    const std::vector<Block> blocks = {{5000, {}}};
    const Stereo in{std::vector<float>(stream().left.begin(), stream().left.begin() + 5000),
                    std::vector<float>(stream().right.begin(), stream().right.begin() + 5000)};
    const Stereo expected = vstRender(in, {{5000, {{0, 0.375}}}});
    // Active, not yet processing: flush comes from the audio thread.
    flushValue(plugin, 0.0);
    flushValue(plugin, 0.375);
    ASSERT_TRUE(plugin.startProcessing());
    expectEditionBits(clapRender(plugin, in, blocks), expected);
}

// Sound rings on in the cascades; activate after deactivate, and reset,
// start from silence again.
TEST_F(ClapModule, ActivateAndResetStartFromSilence)
{
    const std::vector<Block> blocks = randomBlocks(stream().left.size(), 5);
    const Stereo fresh = vstRender(stream(), blocks);
    const Stereo sound = stereoSignal(2000, 13);
    const std::vector<Block> soundBlocks = {{2000, {{0, 1.0}}}};

    Running plugin(*module, host);
    clapRender(plugin, sound, soundBlocks);
    const Stereo continued = clapRender(plugin, stream(), blocks);
    EXPECT_NE(bitsOf(continued.left[0]), bitsOf(fresh.left[0]));

    clapRender(plugin, sound, soundBlocks);
    plugin.stopProcessing();
    plugin.deactivate();
    ASSERT_TRUE(plugin.activate());
    ASSERT_TRUE(plugin.startProcessing());
    expectEditionBits(clapRender(plugin, stream(), blocks), fresh);

    clapRender(plugin, sound, soundBlocks);
    plugin.reset();
    expectEditionBits(clapRender(plugin, stream(), blocks), fresh);
}

// The state holds the gain in 16 bytes; a saved state brings it back
// through streams that move any number of bytes a call, down to one, and
// the loaded gain is the one processed.
TEST_F(ClapModule, StateRoundTripsThroughAnyStream)
{
    for (std::size_t chunk : {std::size_t{1}, std::size_t{3}, std::size_t{16}, std::size_t{1} << 20}) {
        SCOPED_TRACE(chunk);
        PluginInstance saver(*module, host);
        flushValue(saver, 0.3);
        MemoryOutputStream saved(chunk);
        ASSERT_TRUE(saver.save(saved));
        EXPECT_EQ(saved.bytes(), stateOf(0.3));
        EXPECT_EQ(saved.writes(), static_cast<int>((16 + chunk - 1) / chunk));

        HostRecord otherHost;
        Running loader(*module, otherHost);
        MemoryInputStream source(saved.bytes(), chunk);
        ASSERT_TRUE(loader.load(source));
        EXPECT_EQ(loader.value(), 0.3);
        EXPECT_EQ(otherHost.valueRescans(), 1);
        expectEditionBits(clapRender(loader, stream(), {{40000, {}}}), vstRender(stream(), {{40000, {{0, 0.3}}}}));
    }
}

// A stream that fails, ends early, goes on too long, or holds another magic,
// format or a gain outside 0 to 1 loads nothing: the gain stays and the
// host is not asked to rescan. A failing or full output stream fails a save.
TEST_F(ClapModule, BrokenStatesAreRefusedAndKeepTheGain)
{
    std::vector<unsigned char> longer = stateOf(0.5);
    longer.push_back(0);
    // `longer` has 17 bytes, so dropping two leaves 15, one short of a state.
    const std::vector<unsigned char> shorter(longer.begin(), longer.end() - 2);
    const struct {
        const char* name;
        std::vector<unsigned char> bytes;
        // The byte offset at which reading fails. The gain fills bytes 8 to 15, so 9 falls inside
        // it and 16 comes after a complete state, where a load must still tell an error from the
        // end. SIZE_MAX lies beyond all of these inputs.
        std::size_t failAt;
    } cases[] = {
        {"empty", {}, SIZE_MAX},
        {"one byte short", shorter, SIZE_MAX},
        {"one byte long", longer, SIZE_MAX},
        {"a read error at the start", stateOf(0.5), 0},
        {"a read error in the gain", stateOf(0.5), 9},
        {"a read error after the state", stateOf(0.5), 16},
        {"another magic", stateOf(0.5, 1, "Omba"), SIZE_MAX},
        {"format 2", stateOf(0.5, 2), SIZE_MAX},
        {"format 0x01000000 (big-endian 1)", stateOf(0.5, 0x01000000), SIZE_MAX},
        {"NaN", stateOf(kNaN), SIZE_MAX},
        {"above 1", stateOf(1.0000000000000002), SIZE_MAX},
        {"below 0", stateOf(-1e-300), SIZE_MAX},
        {"infinity", stateOf(INFINITY), SIZE_MAX},
        {"garbage", std::vector<unsigned char>(16, 0xA5), SIZE_MAX},
    };
    PluginInstance plugin(*module, host);
    // Differs from the 0.5 in most of the broken states, so a gain taken over by mistake shows.
    flushValue(plugin, 0.7);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (std::size_t chunk : {std::size_t{1}, std::size_t{64}}) {
            MemoryInputStream source(c.bytes, chunk, c.failAt);
            EXPECT_FALSE(plugin.load(source));
            EXPECT_EQ(plugin.value(), 0.7);
        }
    }
    // The flush above changed the value too, but the host sent that itself and needs no rescan.
    EXPECT_EQ(host.valueRescans(), 0);
    // The edges of the range load.
    for (double gain : {0.0, -0.0, 1.0}) {
        // Negative zero is not below 0 and compares equal to 0.0, so it loads like zero.
        ASSERT_TRUE(plugin.load(MemoryInputStream(stateOf(gain), 5)));
        EXPECT_EQ(plugin.value(), gain);
    }
    EXPECT_EQ(plugin.state()->load(&plugin.plugin(), nullptr), false);

    // At one byte a call these fail on the first byte, on the first byte of the gain and on the
    // last byte of the state.
    for (std::size_t failAt : {std::size_t{0}, std::size_t{8}, std::size_t{15}}) {
        MemoryOutputStream sink(1, failAt);
        EXPECT_FALSE(plugin.save(sink)) << failAt;
    }
    MemoryOutputStream full(0);  // takes nothing, ever
    EXPECT_FALSE(plugin.save(full));
    // A stream that takes nothing must end the save; trying again would loop for ever.
    EXPECT_LE(full.writes(), 1);
}

TEST_F(ClapModule, TextsAreTheVstTextsInDecibels)
{
    // Values outside the range read as their limits, NaN as 0. The number fills eight characters,
    // so its decimals shrink as it grows: -6.02060, -20.0000, -600.000.
    PluginInstance plugin(*module, host);
    const struct {
        double value;
        const char* text;
    } texts[] = {
        {1.0, "0.000000 dB"}, {0.5, "-6.02060 dB"}, {0.1, "-20.0000 dB"}, {0.0, "-oo dB"},
        {kNaN, "-oo dB"},     {2.0, "0.000000 dB"}, {-1.0, "-oo dB"},      {1e-30, "-600.000 dB"},
    };
    for (const auto& t : texts) {
        EXPECT_EQ(plugin.text(t.value), t.text) << t.value;
        const auto length = static_cast<std::uint32_t>(std::strlen(t.text));
        // The smallest size that works holds the text and its ending null; one byte less must fail
        // rather than cut the text.
        EXPECT_EQ(plugin.text(t.value, length + 1), t.text) << t.value;
        EXPECT_EQ(plugin.text(t.value, length), std::nullopt) << t.value;
    }
    // A buffer too short is left as it was.
    char buffer[8];
    std::memset(buffer, 'x', sizeof buffer);
    // "-6.02060 dB" needs 12 bytes with its ending null, and the buffer has 8.
    EXPECT_FALSE(plugin.params()->valueToText(&plugin.plugin(), 0, 0.5, buffer, sizeof buffer));
    EXPECT_EQ(std::string(buffer, sizeof buffer), "xxxxxxxx");
    EXPECT_FALSE(plugin.params()->valueToText(&plugin.plugin(), 0, 0.5, nullptr, 64));
    EXPECT_FALSE(plugin.params()->valueToText(&plugin.plugin(), 1, 0.5, buffer, sizeof buffer));

    // Spaces are allowed around the parts, and the unit may be missing. Numbers above 0 dB are
    // refused, since they would need a gain above 1. So are "nan", "inf", "0x10" and "-1e3", all
    // of which C's strtod would accept.
    const struct {
        const char* text;
        std::optional<double> value;
    } reads[] = {
        {"0.000000 dB", 1.0},    {"-oo dB", 0.0},    {"-oo", 0.0},       {"0", 1.0},
        {"  -oo  dB ", 0.0},
        // The largest gains with these texts; "-0" is below 0 dB, as "-0.00000" is.
        {"-20.0000 dB", 0.1f},   {"-6.02060dB", 0.5}, {"-0", std::nextafter(1.0f, 0.0f)},
        {"", std::nullopt},      {"loud", {}},        {"-6.0 dBx", {}},    {"+6 dB", {}},
        {"6", {}},               {"0.5 dB", {}},      {"nan", {}},         {"-inf dB", {}},
        {"inf", {}},             {"dB", {}},          {" ", {}},           {"-6,0 dB", {}},
        {"-6.0 dB dB", {}},      {"-1e3", {}},        {"0x10", {}},        {"--6", {}},
    };
    for (const auto& r : reads) {
        SCOPED_TRACE(r.text);
        const std::optional<double> value = plugin.valueOf(r.text);
        EXPECT_EQ(value, r.value);
    }
    // A value to recognise: a refused text must leave the caller's variable as it was.
    double value = 0.25;
    EXPECT_FALSE(plugin.params()->textToValue(&plugin.plugin(), 0, nullptr, &value));
    EXPECT_FALSE(plugin.params()->textToValue(&plugin.plugin(), 1, "-6 dB", &value));
    EXPECT_EQ(value, 0.25);
    // Typed numbers mean what they say.
    for (double decibels : {-6.0, -6.5, -0.5, -100.0, -3.01}) {
        const std::string text = std::to_string(decibels) + " dB";
        const std::optional<double> gain = plugin.valueOf(text.c_str());
        ASSERT_TRUE(gain) << text;
        // Converts the gain back to decibels; the tolerance leaves room for the rounding of the
        // gain.
        EXPECT_NEAR(20.0 * std::log10(*gain), decibels, 1e-5) << text;
    }
}

// Every text the plug-in writes reads back into a gain of the same text:
// gains spread over the whole float range, the subnormals included.
TEST_F(ClapModule, EveryTextRoundTrips)
{
    PluginInstance plugin(*module, host);
    std::mt19937 random(7);
    std::vector<float> gains = {1.0f, 0.5f, 0.1f, std::numeric_limits<float>::min(),
                                std::numeric_limits<float>::denorm_min(), 0.99999994f};
    for (int i = 0; i < 20000; ++i)
        gains.push_back(ombrel::bitCast<float>(static_cast<std::uint32_t>(random() % 0x3F800001u)));
    int failures = 0;
    for (float gain : gains) {
        const std::optional<std::string> text = plugin.text(gain);
        ASSERT_TRUE(text);
        const std::optional<double> read = plugin.valueOf(text->c_str());
        ASSERT_TRUE(read) << *text;
        if (plugin.text(*read) != text && ++failures <= 10)
            ADD_FAILURE() << "gain " << gain << ": " << *text << " reads back as " << *read << ", "
                          << plugin.text(*read).value_or("no text");
    }
    EXPECT_EQ(failures, 0);
}

// Host modes (flush-to-zero, denormals-are-zero, other roundings) change no
// output bit, no text and no value read from a text, and come back after
// each call. A value of 0.3 turns into another float when rounded toward zero.
TEST_F(ClapModule, HostFloatingPointModeChangesNothingAndComesBack)
{
    std::vector<Block> blocks = randomBlocks(stream().left.size(), 6);
    blocks[0].events.insert(blocks[0].events.begin(), Event{0, 0.3});
    const Stereo expected = vstRender(stream(), blocks);
    std::vector<std::string> texts;
    std::vector<double> values;
    const auto textsAndValues = [&](PluginInstance& plugin) {
        std::vector<std::string> t;
        std::vector<double> v;
        for (double value : {0.3, 0.1, 1e-39, 0.7})
            t.push_back(plugin.text(value).value_or("?"));
        for (const char* text : {"-6.02060 dB", "-0.1", "-800", "-10.4576 dB"})
            v.push_back(plugin.valueOf(text).value_or(-1.0));
        return std::pair(t, v);
    };
    {
        PluginInstance plugin(*module, host);
        std::tie(texts, values) = textsAndValues(plugin);
    }
    const std::uint64_t saved = HostMode::get();
    for (std::uint64_t extra : {HostMode::flushToZero, HostMode::denormalsAreZero, HostMode::towardZero,
                                HostMode::upward,
                                HostMode::flushToZero | HostMode::denormalsAreZero | HostMode::towardZero}) {
        SCOPED_TRACE(extra);
        Running plugin(*module, host);
        const std::uint64_t hostMode = HostMode::standard | extra;
        HostMode::set(hostMode);
        const Stereo out = clapRender(plugin, stream(), blocks, Wiring::InPlace);
        flushValue(plugin, 0.3);
        const auto [t, v] = textsAndValues(plugin);
        const std::uint64_t after = HostMode::get();
        HostMode::set(saved);
        EXPECT_EQ(after & ~HostMode::stickyFlags, hostMode);
        expectEditionBits(out, expected);
        EXPECT_EQ(t, texts);
        EXPECT_EQ(v, values);
    }
}

// Hosts that scan load and unload a module many times; what a round leaves
// behind would add up.
TEST(ClapModuleLoading, LoadingAndUnloadingTheModuleLeavesNoMemoryBehind)
{
    constexpr int kRounds = 16;
    std::optional<std::size_t> first;
    std::vector<float> buffer(64, 0.5f);
    // Both channels share one buffer, which will do here because the sound is not checked.
    float* channels[] = {buffer.data(), buffer.data()};
    for (int round = 0; round < kRounds; ++round) {
        {
            // The inner scope destroys the plug-in before the host and the module, and all of them
            // before the heap is measured.
            PluginModule module(OMBREL_CLAP_MODULE_PATH);
            ASSERT_TRUE(module.ready()) << module.error();
            HostRecord host;
            Running plugin(module, host);
            EventList events;
            events.addValue(3, 0.5);
            EXPECT_EQ(plugin.process(channels, channels, 64, events), clap::kProcessContinue);
        }
        // Measured after a full round, so that what the first load allocates once and for all
        // counts as the baseline and not as growth.
        if (round == 0)
            first = ombrel::test::heapInUse();
    }
    // Where the heap cannot be measured there is no baseline, and the rounds alone are the test.
    if (first) {
        // Allows 1024 bytes a round, 16384 in total, for the allocator's own ups and downs.
        EXPECT_LE(ombrel::test::heapInUse().value_or(0), *first + 1024 * kRounds);
    }
}

// The main thread loads and saves states, reads the value and texts while
// the audio thread processes blocks with value events (run under
// ThreadSanitizer too). Every value seen is one that was set.
TEST(Threads, ClapStateAndTextsWhileTheAudioThreadProcesses)
{
    PluginModule module(OMBREL_CLAP_MODULE_PATH);
    ASSERT_TRUE(module.ready()) << module.error();
    HostRecord host;
    Running plugin(module, host);
    std::atomic<bool> done{false};
    // Captures by reference, so the plug-in and `done` must outlive the thread; the join at the
    // end sees to that.
    std::thread audio([&] {
        std::vector<float> left(256, 0.25f), right(256, -0.25f);
        float* channels[] = {left.data(), right.data()};
        EventList events;
        // Each block ends at 0.25, with 0.5 in force between frames 17 and 100, so the audio
        // thread keeps writing the value that the main thread loads.
        events.addValue(17, 0.5);
        events.addValue(100, 0.25);
        for (int block = 0; block < 4000; ++block)
            plugin.process(channels, channels, 256, events);
        done = true;
    });
    int rounds = 0;
    // Runs on until the audio thread has finished, and for at least 100 rounds should it finish
    // early.
    while (!done || rounds < 100) {
        ASSERT_TRUE(plugin.load(MemoryInputStream(stateOf(0.75))));
        MemoryOutputStream saved;
        ASSERT_TRUE(plugin.save(saved));
        const double value = plugin.value().value_or(-1.0);
        // Even right after the load the value need not be 0.75, since a block may have set its own
        // in between. Anything but these three would be a torn or stale read.
        EXPECT_TRUE(value == 0.75 || value == 0.25 || value == 0.5) << value;
        EXPECT_TRUE(plugin.text(value).has_value());
        ++rounds;
    }
    audio.join();
}

// The tail of a sound decays through the subnormal range, where the edition
// writes zeros of the samples' signs: blocks with an event inside and without.
TEST_F(ClapModule, WritesASubnormalOutputAsAZeroOfItsSign)
{
    const Stereo in = ombrel::test::decayingStereo();
    std::vector<Block> blocks(in.left.size() / 48, Block{48, {}});
    for (std::size_t i = 0; i < blocks.size(); i += 2)
        blocks[i].events.push_back({24, 1.0});
    const Stereo expected = vstRender(in, blocks);
    ASSERT_EQ(ombrel::test::subnormalSamples(expected), ombrel::test::kTestDecaySubnormals);
    Running plugin(*module, host);
    expectEditionBits(clapRender(plugin, in, blocks), expected);
}
