// Drives the built VST 3 bundle the way a VST 3 host does, through
// GetPluginFactory only (hosts/vst3), and holds its output to the VST 2
// module's, bit for bit.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <optional>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "EditionReference.h"
#include "HostFloatingPointMode.h"
#include "dsp/Bits.h"
#include "effect/DecibelText.h"
#include "formats/vst3/PluginIdentity.h"
#include "hosts/vst3/MemoryStream.h"
#include "hosts/vst3/PluginInstance.h"
#include "hosts/vst3/PluginModule.h"

using namespace ombrel::vst3;
using ombrel::hosts::vst3::PluginInstance;
using ombrel::hosts::vst3::MemoryStream;
using ombrel::hosts::vst3::PluginModule;
using ombrel::hosts::vst3::narrowed;
using ombrel::test::bitsOf;
using ombrel::test::expectEditionBits;
using ombrel::test::HostMode;
using ombrel::test::runsOfEqualGain;
using ombrel::test::Stereo;
using ombrel::test::stereoSignal;
using ombrel::test::vst2Render;

namespace {

using Point = PluginInstance::Point;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Sound, then silence long enough for the cascades to reach the float
// subnormals and rest.
const Stereo& stream()
{
    // Built on first use and shared from then on; callers that process in place must work on a
    // copy, as vst3Render does.
    static const Stereo signal = stereoSignal(40000, 11);
    return signal;
}

// The VST 2 module with the gain set before each frame: runs of one gain
// go as one block.
Stereo vstRender(const Stereo& in, const std::vector<float>& gains)
{
    // The gains hold one value per frame of the input, so their number must match its length.
    return vst2Render(in, runsOfEqualGain(gains));
}

// One process call: its length and its gain points.
struct Block {
    std::int32_t frames;
    // Offsets count from the start of this block, not of the whole signal.
    std::vector<Point> points;
};

// InPlace gives each output the buffer of its own input. Crossed gives the left output the right
// input's buffer and the other way round, so writing one output before both inputs of a frame are
// read would spoil the result.
enum class Wiring { Separate, InPlace, Crossed };

// Sends the signal through the plug-in block by block and returns the output in left and right
// order, whatever the wiring. The plug-in keeps its gain and filter history across calls, so a
// second render on the same instance continues from the first.
Stereo vst3Render(PluginInstance& plugin, const Stereo& in, const std::vector<Block>& blocks,
                  Wiring wiring = Wiring::Separate)
{
    // InPlace and Crossed overwrite their input, and the caller's signal is needed again for the
    // VST 2 reference.
    Stereo work = in;
    Stereo out{std::vector<float>(in.left.size()), std::vector<float>(in.right.size())};
    std::size_t at = 0;
    for (const Block& block : blocks) {
        float* inputs[] = {work.left.data() + at, work.right.data() + at};
        float* separate[] = {out.left.data() + at, out.right.data() + at};
        float* crossed[] = {inputs[1], inputs[0]};
        float* const* outputs = wiring == Wiring::Separate ? separate : wiring == Wiring::InPlace ? inputs : crossed;
        EXPECT_EQ(plugin.process(inputs, outputs, block.frames, block.points), kResultOk);
        // A block of 0 frames leaves the position where it is, but its points still reach the
        // plug-in.
        at += static_cast<std::size_t>(block.frames);
    }
    switch (wiring) {
    case Wiring::Separate: return out;
    case Wiring::InPlace: return work;
    // The left output was written into the right input's buffer, so the two are swapped back.
    case Wiring::Crossed: return {work.right, work.left};
    }
    return out;
}

// The gains of the straight-line curve through well-formed points (offsets
// rising within the block, values in 0 to 1), from `start` one frame before.
std::vector<float> curveGains(double& start, const std::vector<Block>& blocks)
{
    // An example: with start 1.0 and one point of value 0.0 at offset 3, frames 0 to 3 get 0.75,
    // 0.5, 0.25 and 0, and the later frames hold 0. On return start is the value the curve ended
    // on, ready to be compared with the controller's.
    std::vector<float> gains;
    for (const Block& block : blocks) {
        // Offset -1 stands for the last frame of the previous block, the one that had the gain in
        // start. A point at offset 0 therefore has no frames to ramp over and acts as a step.
        std::int32_t oa = -1;
        double va = start;
        std::size_t next = 0;
        for (std::int32_t s = 0; s < block.frames; ++s) {
            if (next < block.points.size()) {
                const Point& b = block.points[next];
                // The frame of the point takes its value directly; computing it through the line
                // could round to a neighbouring number and break the comparison of bits.
                gains.push_back(static_cast<float>(
                    s == b.offset ? b.value
                                  : va + (b.value - va) * (static_cast<double>(s - oa) / (b.offset - oa))));
                // The point just reached becomes the left end of the next line.
                if (s == b.offset)
                    oa = b.offset, va = b.value, ++next;
            } else {
                // After the last point the gain holds until the block ends.
                gains.push_back(static_cast<float>(va));
            }
        }
        // Without frames the loop above never runs, so the last point alone decides where the next
        // block starts.
        for (; next < block.points.size(); ++next)
            va = block.points[next].value;  // a block of no frames
        start = va;
    }
    return gains;
}

// Random blocks of 0 to 4096 frames until `total`, each with up to four
// well-formed points.
std::vector<Block> randomBlocks(std::size_t total, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<Block> blocks;
    // Empty blocks do not advance done, so the list may hold more blocks than the frames alone
    // would need.
    for (std::size_t done = 0; done < total;) {
        const auto left = static_cast<std::int32_t>(total - done);
        // About one block in eight is tiny, 0 to 2 frames, and the others go up to 4096. The cap
        // at what is left makes the lengths add up to total exactly, so the gains match the signal
        // frame for frame.
        std::int32_t frames = std::min<std::int32_t>(left, random() % 8 == 0 ? random() % 3 : random() % 4097);
        Block block{frames, {}};
        // An empty block gets at most one point, which is placed at offset 0.
        const int count = frames == 0 ? static_cast<int>(random() % 2) : static_cast<int>(random() % 5);
        std::int32_t offset = -1;
        for (int p = 0; p < count; ++p) {
            // The frames still free behind the last point. With 10 frames and the last point at 6,
            // room is 3 and the next offset is 7, 8 or 9.
            const std::int32_t room = frames - 1 - offset;
            // Stops once the last frame has a point; going on would take a remainder by zero
            // below.
            if (frames > 0 && room <= 0)
                break;
            offset = frames == 0 ? 0 : offset + 1 + static_cast<std::int32_t>(random() % static_cast<unsigned>(room));
            // Some values repeat, for stretches of one gain.
            const double value = random() % 4 == 0 ? 0.5 : std::uniform_real_distribution<double>(0.0, 1.0)(random);
            block.points.push_back({offset, value});
        }
        blocks.push_back(block);
        done += static_cast<std::size_t>(frames);
    }
    return blocks;
}

// The module is loaded once for the suite. Each test makes its own instances and lets go of them
// before it returns, so they are gone when TearDownTestSuite deletes the module under them.
class Vst3Module : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        module = new PluginModule(OMBREL_VST3_MODULE_PATH);
        ASSERT_NE(module->factory(), nullptr) << module->error();
    }
    static void TearDownTestSuite()
    {
        delete module;
        module = nullptr;
    }

    static std::unique_ptr<PluginInstance> create()
    {
        // A new instance starts with a gain of 1.0 and silent filters, which is the state the VST
        // 2 references are rendered from.
        auto plugin = std::make_unique<PluginInstance>(module->factory(), kAllpassClassId);
        EXPECT_TRUE(plugin->ready()) << plugin->error();
        return plugin;
    }

    static inline PluginModule* module = nullptr;
};

// Builds the 12 bytes of a saved state: four tag characters without the literal's terminator, then
// the bits of the double, lowest byte first. For 1.0 the bits are 0x3FF0000000000000, so the tag
// is followed by six zero bytes, 0xF0 and 0x3F.
std::vector<std::uint8_t> stateOf(const char tag[4], double gain)
{
    std::vector<std::uint8_t> bytes(tag, tag + 4);
    const auto bits = ombrel::bitCast<std::uint64_t>(gain);
    for (int i = 0; i < 8; ++i)
        bytes.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
    return bytes;
}

}  // namespace

TEST_F(Vst3Module, FactoryDescribesOneClass)
{
    IPluginFactory* factory = module->factory();
    PFactoryInfo info{};
    ASSERT_EQ(factory->getFactoryInfo(&info), kResultOk);
    EXPECT_STREQ(info.vendor, "Ombrel Audio");
    EXPECT_STREQ(info.url, "https://www.ombrel.example/");
    EXPECT_EQ(info.flags, PFactoryInfo::kUnicode);
    EXPECT_EQ(factory->countClasses(), 1);

    void* object = nullptr;
    // A successful query hands over a reference of its own, given back by the release() further
    // down; factory and factory3 are two views of one object.
    ASSERT_EQ(factory->queryInterface(IPluginFactory3::iid.bytes, &object), kResultOk);
    auto* factory3 = static_cast<IPluginFactory3*>(object);
    PClassInfo2 info2{};
    ASSERT_EQ(factory3->getClassInfo2(0, &info2), kResultOk);
    EXPECT_EQ(std::memcmp(info2.cid.bytes, kAllpassClassId.bytes, 16), 0);
    EXPECT_EQ(info2.cardinality, kManyInstances);
    EXPECT_STREQ(info2.category, "Audio Module Class");
    EXPECT_STREQ(info2.name, "Ombrel Demo");
    EXPECT_EQ(info2.classFlags, 0u);
    EXPECT_STREQ(info2.subCategories, "Fx");
    EXPECT_STREQ(info2.vendor, "Ombrel Audio");
    EXPECT_STREQ(info2.version, "1.0.0");
    PClassInfoW wide{};
    ASSERT_EQ(factory3->getClassInfoUnicode(0, &wide), kResultOk);
    EXPECT_EQ(std::memcmp(wide.cid.bytes, kAllpassClassId.bytes, 16), 0);
    EXPECT_EQ(narrowed(wide.name, 64), "Ombrel Demo");
    EXPECT_EQ(narrowed(wide.vendor, 64), "Ombrel Audio");
    EXPECT_EQ(narrowed(wide.version, 64), "1.0.0");
    PClassInfo plain{};
    ASSERT_EQ(factory->getClassInfo(0, &plain), kResultOk);
    EXPECT_STREQ(plain.name, "Ombrel Demo");
    // With a single class, index 0 is the only valid one, and all three ways of asking must refuse
    // the others.
    for (std::int32_t index : {-1, 1, 1000}) {
        EXPECT_NE(factory->getClassInfo(index, &plain), kResultOk) << index;
        EXPECT_NE(factory3->getClassInfo2(index, &info2), kResultOk) << index;
        EXPECT_NE(factory3->getClassInfoUnicode(index, &wide), kResultOk) << index;
    }
    factory3->release();

    // Another class ID or interface makes nothing.
    object = &info;
    Uid other = kAllpassClassId;
    // One flipped bit is enough to make it another class; the ID must be compared to its last
    // byte.
    other.bytes[15] ^= 1;
    EXPECT_NE(factory->createInstance(other.bytes, IComponent::iid.bytes, &object), kResultOk);
    EXPECT_EQ(object, nullptr);
    object = &info;
    EXPECT_NE(factory->createInstance(kAllpassClassId.bytes, IBStream::iid.bytes, &object), kResultOk);
    EXPECT_EQ(object, nullptr);
}

// One object answers for the component, its processor and its controller,
// with one identity, and goes when its last reference does.
TEST_F(Vst3Module, OneObjectIsComponentProcessorAndController)
{
    void* object = nullptr;
    ASSERT_EQ(module->factory()->createInstance(kAllpassClassId.bytes, IComponent::iid.bytes, &object), kResultOk);
    auto* component = static_cast<IComponent*>(object);
    // Each successful answer carries a reference that has to be released below. The answer starts
    // non-null, so the check also demands that a refused query sets it to null.
    const auto ask = [&](const Uid& iid) {
        void* answer = &object;
        const tresult result = component->queryInterface(iid.bytes, &answer);
        EXPECT_EQ(result == kResultOk, answer != nullptr);
        return static_cast<FUnknown*>(answer);
    };
    void* back = nullptr;
    FUnknown* identity = ask(FUnknown::iid);
    // Asking twice must give the same pointer, since hosts compare FUnknown pointers to tell
    // objects apart. It also takes a second reference, hence the two releases of identity at the
    // end.
    EXPECT_EQ(ask(FUnknown::iid), identity);
    FUnknown* processor = ask(IAudioProcessor::iid);
    FUnknown* controller = ask(IEditController::iid);
    ASSERT_NE(processor, nullptr);
    ASSERT_NE(controller, nullptr);
    // Asks nothing of the process context, through the same object.
    auto* requirements = static_cast<IProcessContextRequirements*>(ask(IProcessContextRequirements::iid));
    ASSERT_NE(requirements, nullptr);
    EXPECT_EQ(requirements->getProcessContextRequirements(), 0u);
    // The same identity must come back when asked through another interface of the object.
    ASSERT_EQ(requirements->queryInterface(FUnknown::iid.bytes, &back), kResultOk);
    EXPECT_EQ(back, identity);
    static_cast<FUnknown*>(back)->release();
    requirements->release();
    ASSERT_EQ(controller->queryInterface(FUnknown::iid.bytes, &back), kResultOk);
    EXPECT_EQ(back, identity);
    static_cast<FUnknown*>(back)->release();
    for (const Uid& none : {kConnectionPointIid, IBStream::iid, IPluginFactory::iid})
        EXPECT_EQ(ask(none), nullptr);
    EXPECT_EQ(component->queryInterface(FUnknown::iid.bytes, nullptr), kInvalidArgument);
    identity->release();
    identity->release();
    processor->release();
    controller->release();
    // Only the reference from createInstance is left here. A result of 0 shows that the queries
    // and releases balanced; a query that took no reference, or took two, would upset it.
    EXPECT_EQ(component->release(), 0u);
}

TEST_F(Vst3Module, BusesParameterAndProcessingFacts)
{
    auto plugin = create();
    IComponent* c = plugin->component();
    IAudioProcessor* p = plugin->processor();
    IEditController* e = plugin->controller();
    EXPECT_EQ(c->getBusCount(kAudio, kInput), 1);
    EXPECT_EQ(c->getBusCount(kAudio, kOutput), 1);
    EXPECT_EQ(c->getBusCount(kEvent, kInput), 0);
    EXPECT_EQ(c->getBusCount(kEvent, kOutput), 0);
    // Input and output must describe themselves alike: one main stereo bus, active by default.
    // Index 1 and the event type are refused, in line with the bus counts above.
    for (std::int32_t direction : {kInput, kOutput}) {
        BusInfo bus{};
        ASSERT_EQ(c->getBusInfo(kAudio, direction, 0, &bus), kResultOk);
        EXPECT_EQ(bus.mediaType, kAudio);
        EXPECT_EQ(bus.direction, direction);
        EXPECT_EQ(bus.channelCount, 2);
        EXPECT_EQ(bus.busType, kMain);
        EXPECT_EQ(bus.flags, BusInfo::kDefaultActive);
        EXPECT_NE(c->getBusInfo(kAudio, direction, 1, &bus), kResultOk);
        EXPECT_NE(c->getBusInfo(kEvent, direction, 0, &bus), kResultOk);
        SpeakerArrangement arrangement = 0;
        EXPECT_EQ(p->getBusArrangement(direction, 0, &arrangement), kResultOk);
        EXPECT_EQ(arrangement, kStereo);
    }
    // Stereo to stereo only.
    SpeakerArrangement mono = kSpeakerL, stereo = kStereo, pair[] = {kStereo, kStereo};
    // Exactly one stereo input with one stereo output is accepted. The last call passes null
    // arrays with counts of 1, which must be refused without reading them.
    EXPECT_EQ(p->setBusArrangements(&stereo, 1, &stereo, 1), kResultTrue);
    EXPECT_EQ(p->setBusArrangements(&mono, 1, &stereo, 1), kResultFalse);
    EXPECT_EQ(p->setBusArrangements(&stereo, 1, &mono, 1), kResultFalse);
    EXPECT_EQ(p->setBusArrangements(pair, 2, &stereo, 1), kResultFalse);
    EXPECT_EQ(p->setBusArrangements(&stereo, 0, &stereo, 1), kResultFalse);
    EXPECT_EQ(p->setBusArrangements(nullptr, 1, nullptr, 1), kResultFalse);
    EXPECT_EQ(p->canProcessSampleSize(kSample32), kResultTrue);
    EXPECT_EQ(p->canProcessSampleSize(kSample64), kResultFalse);
    ProcessSetup setup64{kRealtime, kSample64, 512, 48000.0};
    // Refusing the setup agrees with the answer of canProcessSampleSize just above.
    EXPECT_NE(p->setupProcessing(&setup64), kResultOk);
    EXPECT_EQ(p->getLatencySamples(), 0u);
    EXPECT_EQ(p->getTailSamples(), kInfiniteTail);
    EXPECT_EQ(plugin->contextRequirements(), std::optional<std::uint32_t>(0));

    ASSERT_EQ(e->getParameterCount(), 1);
    ParameterInfo info{};
    ASSERT_EQ(e->getParameterInfo(0, &info), kResultOk);
    EXPECT_EQ(info.id, 0u);
    EXPECT_EQ(narrowed(info.title, 128), "Gain");
    EXPECT_EQ(narrowed(info.shortTitle, 128), "Gain");
    EXPECT_EQ(narrowed(info.units, 128), "dB");
    EXPECT_EQ(info.stepCount, 0);
    EXPECT_EQ(info.defaultNormalizedValue, 1.0);
    EXPECT_EQ(info.flags, ParameterInfo::kCanAutomate);
    EXPECT_NE(e->getParameterInfo(1, &info), kResultOk);
    EXPECT_EQ(e->getParamNormalized(0), 1.0);
    for (double v : {0.0, 0.25, 1.0}) {
        EXPECT_EQ(e->normalizedParamToPlain(0, v), v);
        EXPECT_EQ(e->plainParamToNormalized(0, v), v);
    }
    EXPECT_EQ(e->createView("editor"), nullptr);
}

// Any split into blocks, any wiring and any well-formed points give the
// VST 2 module's output for the same gain at each frame.
TEST_F(Vst3Module, OutputEqualsTheVstModuleBitForBit)
{
    for (unsigned seed : {1u, 2u, 3u}) {
        for (Wiring wiring : {Wiring::Separate, Wiring::InPlace, Wiring::Crossed}) {
            SCOPED_TRACE("seed " + std::to_string(seed) + ", wiring " + std::to_string(static_cast<int>(wiring)));
            const std::vector<Block> blocks = randomBlocks(stream().left.size(), seed);
            // Goes in as the default gain of a new instance and comes out as the end of the curve,
            // which the controller must show once the blocks have run.
            double start = 1.0;
            const std::vector<float> gains = curveGains(start, blocks);
            auto plugin = create();
            expectEditionBits(vst3Render(*plugin, stream(), blocks, wiring), vstRender(stream(), gains));
            EXPECT_EQ(plugin->controller()->getParamNormalized(0), start);  // where the curve ended
        }
    }
}

// Points a host should not send get a defined answer: offsets clamped into
// the block, a point at or before the one before it replaces that one's
// value, values clamped to 0 to 1 and NaN read as 0. Each row: the points of
// one block of 6 frames after a block that ended at 1.0, and the gain of
// each frame.
TEST_F(Vst3Module, BadPointsGetTheDefinedAnswer)
{
    // Two rows traced. Points at -7 and 99 move to 0 and 5, which gives a ramp from 0 to 1 in
    // steps of 0.2. A point at 1 after one at 4 only changes the value at 4 to 0, so the gain
    // falls from 1 at offset -1 through 0.8, 0.6, 0.4 and 0.2 to 0 at frame 4.
    const struct {
        const char* name;
        std::vector<Point> points;
        std::vector<float> gains;
    } cases[] = {
        {"no point holds", {}, {1, 1, 1, 1, 1, 1}},
        {"a point at 0 is a step", {{0, 0.5}}, {0.5, 0.5, 0.5, 0.5, 0.5, 0.5}},
        {"from the previous value at -1", {{3, 0.0}}, {0.75, 0.5, 0.25, 0, 0, 0}},
        {"offsets below 0 and past the end are clamped", {{-7, 0.0}, {99, 1.0}}, {0, 0.2f, 0.4f, 0.6f, 0.8f, 1}},
        {"the last of one offset counts", {{2, 0.0}, {2, 0.25}, {2, 1.0}}, {1, 1, 1, 1, 1, 1}},
        {"a point before the previous one replaces its value", {{4, 0.5}, {1, 0.0}}, {0.8f, 0.6f, 0.4f, 0.2f, 0, 0}},
        {"values outside 0 to 1 and NaN", {{0, 7.0}, {1, -2.0}, {2, kNaN}, {3, 0.5}}, {1, 0, 0, 0.5, 0.5, 0.5}},
    };
    const Stereo in = stereoSignal(1006, 13);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto plugin = create();
        // The first 1000 frames run at 1.0, then the row's six gains follow, one per frame of the
        // second block.
        std::vector<float> gains(1000, 1.0f);
        gains.insert(gains.end(), c.gains.begin(), c.gains.end());
        const std::vector<Block> blocks = {{1000, {{999, 1.0}}}, {6, c.points}};
        expectEditionBits(vst3Render(*plugin, in, blocks), vstRender(in, gains));
    }
}

// A host's flush (no frames, no buffers) moves the gain to its last point,
// and the next block starts from there.
TEST_F(Vst3Module, AFlushMovesTheGainOnly)
{
    const Stereo in = stereoSignal(3000, 15);
    auto plugin = create();
    // With no frames the offsets have no meaning beyond their order: the last point counts, so the
    // gain becomes 0.25.
    const Point points[] = {{0, 0.75}, {5, 0.25}};
    EXPECT_EQ(plugin->process(nullptr, nullptr, 0, points), kResultOk);
    EXPECT_EQ(plugin->controller()->getParamNormalized(0), 0.25);
    // All 3000 frames are expected at 0.25: the next block must not ramp there from the old 1.0.
    expectEditionBits(vst3Render(*plugin, in, {{3000, {}}}), vstRender(in, std::vector<float>(3000, 0.25f)));
    // Frames without buffers move the gain too, and are refused.
    const Point half[] = {{10, 0.5}};
    // The refusal and the gain are separate matters: the call fails for want of buffers, yet its
    // point at 10 has been taken over.
    EXPECT_NE(plugin->process(nullptr, nullptr, 64, half), kResultOk);
    EXPECT_EQ(plugin->controller()->getParamNormalized(0), 0.5);
}

TEST_F(Vst3Module, ReactivationStartsFromSilence)
{
    const std::vector<Block> blocks = randomBlocks(stream().left.size(), 7);
    double start = 1.0;
    const Stereo fresh = vstRender(stream(), curveGains(start, blocks));
    const Stereo sound = stereoSignal(2000, 17);
    auto plugin = create();
    // Fills the filters with sound so that there is something left to ring on.
    vst3Render(*plugin, sound, {{2000, {{0, 1.0}}}});
    // Without a new activation the sound before rings on into the stream.
    const Stereo continued = vst3Render(*plugin, stream(), blocks);
    // Guards the final check: if the first sample were the same with and without history, a
    // reactivation that cleared nothing could go unnoticed.
    EXPECT_NE(bitsOf(continued.left[0]), bitsOf(fresh.left[0]));
    // The point at 0 also puts the gain back to 1.0, where the fresh reference starts; the blocks
    // before it left the gain wherever their curve ended.
    vst3Render(*plugin, sound, {{2000, {{0, 1.0}}}});
    plugin->reactivate();
    expectEditionBits(vst3Render(*plugin, stream(), blocks), fresh);
}

TEST_F(Vst3Module, StateHoldsTheGainAndComesBackInAFreshInstance)
{
    auto plugin = create();
    EXPECT_EQ(plugin->componentState(), stateOf("Omb1", 1.0));
    // An edit is in the state at once, before any block has carried it.
    ASSERT_EQ(plugin->controller()->setParamNormalized(0, 0.25), kResultOk);
    const std::vector<std::uint8_t> saved = plugin->componentState();
    EXPECT_EQ(saved, stateOf("Omb1", 0.25));
    // The gain is kept in the component's state alone. The controller's own state succeeds and is
    // empty, so the value is not stored twice.
    MemoryStream controllerState;
    EXPECT_EQ(plugin->controller()->getState(&controllerState), kResultOk);
    EXPECT_TRUE(controllerState.bytes().empty());

    const Stereo in = stereoSignal(3000, 19);
    // The stream hands out at most this many bytes per read. With 5, the 12 bytes arrive as 5, 5
    // and 2, so the plug-in has to keep reading until the state is complete.
    for (std::int32_t mostPerRead : {1, 5, 12, 1000}) {
        SCOPED_TRACE(mostPerRead);
        auto other = create();
        ASSERT_EQ(other->loadComponentState(saved, mostPerRead), kResultOk);
        EXPECT_EQ(other->controller()->getParamNormalized(0), 0.25);
        EXPECT_EQ(other->componentState(), saved);
        // The loaded gain holds from the first frame; a ramp from the default 1.0 would change the
        // bits.
        expectEditionBits(vst3Render(*other, in, {{1000, {}}, {2000, {}}}), vstRender(in, std::vector<float>(3000, 0.25f)));
    }
    // A state arriving while processing takes over from the next block.
    auto running = create();
    // Puts sound into the filters at gain 1.0, so the zero checked below comes from the new gain
    // and not from silence. It also shows that the change is a step from the first frame.
    vst3Render(*running, in, {{500, {}}});
    ASSERT_EQ(running->loadComponentState(stateOf("Omb1", 0.0)), kResultOk);
    const Stereo out = vst3Render(*running, in, {{10, {}}});
    EXPECT_EQ(out.left[0], 0.0f);
}

// A broken stream is refused and leaves the gain as it was, for the
// controller and for the sound.
TEST_F(Vst3Module, BrokenStatesAreRefusedAndKeepTheGain)
{
    const std::vector<std::uint8_t> whole = stateOf("Omb1", 0.5);
    std::vector<std::uint8_t> garbage(64);
    // The fixed seed gives the same garbage on every run.
    std::mt19937 random(5);
    for (auto& byte : garbage)
        byte = static_cast<std::uint8_t>(random());
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"short", std::vector<std::uint8_t>(whole.begin(), whole.end() - 1)},
        {"just the tag", {'O', 'm', 'b', '1'}},
        {"another tag", stateOf("Omb2", 0.5)},
        {"another maker", stateOf("VstW", 0.5)},
        {"above 1", stateOf("Omb1", 1.5)},
        {"below 0", stateOf("Omb1", -0.25)},
        {"NaN", stateOf("Omb1", kNaN)},
        {"infinity", stateOf("Omb1", INFINITY)},
        {"garbage", garbage},
    };
    const Stereo in = stereoSignal(2000, 21);
    const Stereo expected = vstRender(in, std::vector<float>(2000, 0.75f));
    for (const auto& c : cases) {
        for (std::int32_t mostPerRead : {1, 1000}) {
            SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(mostPerRead) + " bytes a read");
            auto plugin = create();
            // An empty block whose point sets 0.75. That differs from the default 1.0 and from the
            // 0.5 inside several of the broken states, so both a reset and a partly accepted state
            // would show.
            vst3Render(*plugin, in, {{0, {{0, 0.75}}}});
            EXPECT_EQ(plugin->loadComponentState(c.bytes, mostPerRead), kResultFalse);
            // The controller is handed a stream made here, so that its position can be read
            // afterwards.
            MemoryStream stream(c.bytes, mostPerRead);
            EXPECT_EQ(plugin->controller()->setComponentState(&stream), kResultFalse);
            EXPECT_LE(stream.position(), 12);  // read no further than a state
            EXPECT_EQ(plugin->controller()->getParamNormalized(0), 0.75);
            // The controller's value could be right while the processor had taken a bad gain, so
            // the sound is checked too.
            expectEditionBits(vst3Render(*plugin, in, {{2000, {}}}), expected);
        }
    }
    auto plugin = create();
    EXPECT_EQ(plugin->component()->setState(nullptr), kResultFalse);
    EXPECT_EQ(plugin->controller()->setComponentState(nullptr), kResultFalse);
    EXPECT_EQ(plugin->component()->getState(nullptr), kResultFalse);
}

// A host may hand the state as a view of a larger container: the 12 bytes
// of the state are read, and what follows them is left unread.
TEST_F(Vst3Module, AStateIsReadFromALargerContainer)
{
    // The 12 bytes of a state followed by 5 foreign ones. When up to 1000 bytes a read are on
    // offer, a plug-in asking for more than it needs would end up past position 12.
    std::vector<std::uint8_t> container = stateOf("Omb1", 0.25);
    container.insert(container.end(), {'n', 'e', 'x', 't', 0xFF});
    for (std::int32_t mostPerRead : {1, 1000}) {
        SCOPED_TRACE(mostPerRead);
        auto plugin = create();
        MemoryStream forComponent(container, mostPerRead);
        EXPECT_EQ(plugin->component()->setState(&forComponent), kResultOk);
        EXPECT_EQ(forComponent.position(), 12);
        // A stream of its own, because the component has already moved the first one to position
        // 12.
        MemoryStream forController(container, mostPerRead);
        EXPECT_EQ(plugin->controller()->setComponentState(&forController), kResultOk);
        EXPECT_EQ(forController.position(), 12);
        EXPECT_EQ(plugin->controller()->getParamNormalized(0), 0.25);
        EXPECT_EQ(plugin->componentState(), stateOf("Omb1", 0.25));
    }
}

// One block through the processor as the host shapes it, with a gain point
// at 0; what the process call answered.
struct BusShape {
    const char* name;
    std::int32_t inputs, outputs;     // numInputs, numOutputs
    std::int32_t inChannels, outChannels;
    // False means an array of null channel pointers; the array itself is still there.
    bool inPointers, outPointers;     // the channel pointers, or nulls
    std::int32_t frames;
    tresult answer;
    // Not the same as a good answer: a flush returns kResultOk and writes nothing.
    bool writes;                      // whether the block is processed
};

// An inactive or missing input is silence; a block with no output channel
// is a flush, which only moves the gain; an output the plug-in cannot write
// is refused, and moves the gain too.
TEST_F(Vst3Module, BusShapesGetTheDefinedAnswer)
{
    const BusShape shapes[] = {
        {"both buses", 1, 1, 2, 2, true, true, 64, kResultOk, true},
        {"an inactive input: null channels", 1, 1, 2, 2, false, true, 64, kResultOk, true},
        {"an input of no channels", 1, 1, 0, 2, false, true, 64, kResultOk, true},
        {"no input bus", 0, 1, 0, 2, false, true, 64, kResultOk, true},
        {"a flush as buses of no channels", 1, 1, 0, 0, false, false, 1024, kResultOk, false},
        {"a flush without buses", 0, 0, 0, 0, false, false, 1024, kResultOk, false},
        {"an output of null channels", 1, 1, 2, 2, true, false, 64, kInvalidArgument, false},
        {"an output of one channel", 1, 1, 2, 1, true, true, 64, kInvalidArgument, false},
        {"an output of three channels", 1, 1, 2, 3, true, true, 64, kInvalidArgument, false},
    };
    constexpr std::int32_t kFrames = 1024;
    const Stereo in = stereoSignal(kFrames, 23);
    for (const BusShape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        auto plugin = create();
        Stereo input = in;
        // 9.0 marks samples that were never written. The third buffer is there for the row with
        // three output channels.
        std::vector<float> out1(kFrames, 9.0f), out2(kFrames, 9.0f), out3(kFrames, 9.0f);
        float* inputs[] = {input.left.data(), input.right.data()};
        float* nulls[] = {nullptr, nullptr, nullptr};
        float* outputs[] = {out1.data(), out2.data(), out3.data()};
        AudioBusBuffers inBus{}, outBus{};
        inBus.numChannels = shape.inChannels;
        inBus.channelBuffers32 = shape.inPointers ? inputs : nulls;
        outBus.numChannels = shape.outChannels;
        outBus.channelBuffers32 = shape.outPointers ? outputs : nulls;
        // ProcessData is filled by hand from here on, because the rows need bus counts and channel
        // pointers that the render helper has no way to express.
        ombrel::hosts::vst3::ParameterChangeList changes;
        const ParamID id = kGainId;
        changes.addParameterData(&id, nullptr)->addPoint(0, 0.5, nullptr);
        ProcessData data{};
        data.processMode = kRealtime;
        data.symbolicSampleSize = kSample32;
        data.numSamples = shape.frames;
        data.numInputs = shape.inputs;
        data.numOutputs = shape.outputs;
        // A row without a bus passes a null pointer along with the count of 0.
        data.inputs = shape.inputs ? &inBus : nullptr;
        data.outputs = shape.outputs ? &outBus : nullptr;
        data.inputParameterChanges = &changes;
        EXPECT_EQ(plugin->processor()->process(&data), shape.answer);
        // Checked ahead of the output because it holds for each row, refused ones included.
        EXPECT_EQ(plugin->controller()->getParamNormalized(0), 0.5);
        const Stereo written{std::vector<float>(out1.begin(), out1.begin() + shape.frames),
                             std::vector<float>(out2.begin(), out2.begin() + shape.frames)};
        if (!shape.writes) {
            EXPECT_EQ(out1[0], 9.0f);
            EXPECT_EQ(out2[0], 9.0f);
            continue;
        }
        const auto frames = static_cast<std::size_t>(shape.frames);
        // What the filters should have received: the sound, or zeros of the same length where the
        // input had no channels to read.
        const Stereo heard = shape.inPointers ? Stereo{{in.left.begin(), in.left.begin() + shape.frames},
                                                       {in.right.begin(), in.right.begin() + shape.frames}}
                                              : Stereo{std::vector<float>(frames), std::vector<float>(frames)};
        expectEditionBits(written, vstRender(heard, std::vector<float>(frames, 0.5f)));
        // The filters went on: the next block, with its input back, rings on
        // from the silence or the sound before.
        const std::vector<float> gains(frames + kFrames, 0.5f);
        Stereo both = heard;
        both.left.insert(both.left.end(), in.left.begin(), in.left.end());
        both.right.insert(both.right.end(), in.right.begin(), in.right.end());
        const Stereo expected = vstRender(both, gains);
        Stereo next = in;
        // Renders the sound behind the first block and compares it with one unbroken VST 2 render
        // from frame 64 on, so a block whose filters were skipped or reset would show.
        float* nextIn[] = {next.left.data(), next.right.data()};
        ASSERT_EQ(plugin->process(nextIn, outputs, kFrames), kResultOk);
        for (std::size_t i = 0; i < kFrames; ++i)
            ASSERT_EQ(bitsOf(out1[i]), bitsOf(expected.left[frames + i])) << i;
    }
}

// Normalized equals plain; both take a host's value as the parameter does,
// and an unknown parameter is 0.
TEST_F(Vst3Module, ParameterConversionsClampAndKnowOneId)
{
    auto plugin = create();
    IEditController* controller = plugin->controller();
    // The comparison works on bits because 0.0 == -0.0 holds: a conversion that dropped the sign
    // of zero would pass an ordinary check. The value 1e-300 must also come through without being
    // narrowed to a float, where it would be 0.
    const struct {
        double value, expected;
    } cases[] = {{0.25, 0.25}, {-0.0, -0.0}, {1e-300, 1e-300}, {1.5, 1.0}, {-2.0, 0.0},
                 {INFINITY, 1.0}, {-INFINITY, 0.0}, {kNaN, 0.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(ombrel::bitCast<std::uint64_t>(controller->normalizedParamToPlain(kGainId, c.value)),
                  ombrel::bitCast<std::uint64_t>(c.expected));
        EXPECT_EQ(ombrel::bitCast<std::uint64_t>(controller->plainParamToNormalized(kGainId, c.value)),
                  ombrel::bitCast<std::uint64_t>(c.expected));
        EXPECT_EQ(controller->normalizedParamToPlain(kGainId + 1, c.value), 0.0);
        EXPECT_EQ(controller->plainParamToNormalized(7, c.value), 0.0);
    }
}

TEST_F(Vst3Module, TextsAreTheVstEditionsAndReadBack)
{
    auto plugin = create();
    EXPECT_EQ(plugin->text(0, 1.0), "0.000000");
    EXPECT_EQ(plugin->text(0, 0.5), "-6.02060");
    EXPECT_EQ(plugin->text(0, 0.0), "-oo");
    EXPECT_EQ(plugin->text(0, 2.0), "0.000000");  // clamped to the range
    EXPECT_EQ(plugin->text(0, kNaN), "-oo");
    EXPECT_EQ(plugin->text(1, 0.5), "(refused)");

    std::mt19937 random(23);
    for (int i = 0; i < 2000; ++i) {
        // Three chosen gains come first, and the rest are drawn at random between 0 and 1.
        const float gain = i < 3 ? std::array{1.0f, 0.5f, 1e-30f}[i]
                                 : std::uniform_real_distribution<float>(0.0f, 1.0f)(random);
        // Eight characters and the terminator, as in "-6.02060".
        char expected[9];
        ombrel::effect::dB2string(gain, expected);
        const std::string text = plugin->text(0, gain);
        ASSERT_EQ(text, expected) << gain;
        double value = -1.0;
        ASSERT_EQ(plugin->valueOf(0, text, &value), kResultOk) << text;
        // The value read back need not equal the gain, since eight characters cannot hold every
        // float; it has to give the same text again.
        ASSERT_EQ(plugin->text(0, value), text) << gain;  // the text reads back as itself
    }

    // Spaces around the number and the unit behind it are accepted, while a decimal comma and
    // trailing letters are not. "0.5" is refused because it lies above 0 dB, beyond the range.
    // "-1000" means 10 to the power of -50, less than the smallest float, and so reads as 0.
    const struct {
        const char* text;
        tresult result;
        double value;
    } readings[] = {
        {"0.000000", kResultOk, 1.0},
        {"-oo", kResultOk, 0.0},
        {" -6.02060 dB ", kResultOk, 0.5},
        {"-0", kResultOk, std::nextafter(1.0f, 0.0f)},  // below 0 dB, as "-0.00000" is
        {"-0.00000", kResultOk, std::nextafter(1.0f, 0.0f)},
        {"-1000", kResultOk, 0.0},
        {"0.5", kResultFalse, 0},
        {"+oo", kResultFalse, 0},
        {"nan", kResultFalse, 0},
        {"1e999", kResultFalse, 0},
        {"", kResultFalse, 0},
        {"-6,02060", kResultFalse, 0},
        {"Gain", kResultFalse, 0},
        {"-6.0206x", kResultFalse, 0},
    };
    for (const auto& r : readings) {
        SCOPED_TRACE(r.text);
        double value = -1.0;
        EXPECT_EQ(plugin->valueOf(0, r.text, &value), r.result);
        if (r.result == kResultOk) {
            EXPECT_EQ(value, r.value);
        }
    }
    double value = -1.0;
    EXPECT_EQ(plugin->valueOf(1, "0.000000", &value), kInvalidArgument);
    // All zeros, and yet refused: the length alone rules the text out.
    EXPECT_EQ(plugin->valueOf(0, std::string(200, '0'), &value), kResultFalse);
}

TEST_F(Vst3Module, HostFloatingPointModeChangesNothingAndComesBack)
{
    const std::vector<Block> blocks = randomBlocks(stream().left.size(), 9);
    double start = 1.0;
    // Rendered before the mode is changed, so the reference comes from the normal mode.
    const Stereo expected = vstRender(stream(), curveGains(start, blocks));
    const std::uint64_t saved = HostMode::get();
    for (std::uint64_t extra : {HostMode::flushToZero, HostMode::denormalsAreZero, HostMode::towardZero,
                                HostMode::upward,
                                HostMode::flushToZero | HostMode::denormalsAreZero | HostMode::towardZero}) {
        SCOPED_TRACE(extra);
        auto plugin = create();
        const std::uint64_t hostMode = HostMode::standard | extra;
        // Between this call and the one that restores the saved mode only the plug-in is exercised
        // and its results stored. The checks come later, as they would otherwise run in the
        // altered mode themselves.
        HostMode::set(hostMode);
        const Stereo out = vst3Render(*plugin, stream(), blocks, Wiring::InPlace);
        // 1e-40 is subnormal as a float, so flushing would turn it into another text; the rounding
        // modes could change the last digit of either.
        const std::string texts = plugin->text(0, 0.3) + plugin->text(0, 1e-40);
        double value = -1.0, tiny = -1.0;
        const tresult read = plugin->valueOf(0, "-10.4575", &value);
        plugin->valueOf(0, "-820", &tiny);  // a subnormal level
        const std::uint64_t after = HostMode::get();
        HostMode::set(saved);
        // Arithmetic may raise the sticky flags, so they are masked out; everything else must be
        // exactly what the host had set.
        EXPECT_EQ(after & ~HostMode::stickyFlags, hostMode);  // sticky flags aside
        expectEditionBits(out, expected);
        EXPECT_EQ(texts, plugin->text(0, 0.3) + plugin->text(0, 1e-40));
        double reference = -1.0, tinyReference = -1.0;
        plugin->valueOf(0, "-10.4575", &reference);
        plugin->valueOf(0, "-820", &tinyReference);
        EXPECT_EQ(read, kResultOk);
        EXPECT_EQ(value, reference);
        EXPECT_EQ(tiny, tinyReference);
        // Shows that the reference was not flushed to 0 itself, which would make the comparison
        // before it empty.
        EXPECT_GT(tinyReference, 0.0);
    }
}

// The UI thread loads states, edits the gain and saves while the audio
// thread processes (as Ardour does): each block's sound is at one of the
// gains handed over, and nothing races (run under ThreadSanitizer too).
TEST(Threads, Vst3StateAndEditsWhileProcessing)
{
    PluginModule module(OMBREL_VST3_MODULE_PATH);
    // The ASSERTs stand before the thread is started: returning while it is still joinable would
    // end the whole process.
    ASSERT_NE(module.factory(), nullptr) << module.error();
    PluginInstance plugin(module.factory(), kAllpassClassId);
    ASSERT_TRUE(plugin.ready()) << plugin.error();
    std::atomic<bool> done{false};
    std::thread ui([&] {
        std::mt19937 random(29);
        while (!done.load()) {
            // These three values are exact in binary, so the == checks below are reliable.
            const double gain = (random() % 3) * 0.5;  // 0, 0.5 or 1
            if (random() % 2) {
                // 1 to 12 bytes per read, so a state may arrive in many pieces while blocks are
                // being processed.
                plugin.loadComponentState(stateOf("Omb1", gain), 1 + static_cast<std::int32_t>(random() % 12));
            } else {
                plugin.controller()->setParamNormalized(0, gain);
            }
            const std::vector<std::uint8_t> state = plugin.componentState();
            if (state.size() != 12)
                ADD_FAILURE() << "a state of " << state.size() << " bytes";
            // The audio thread's points also carry 0.5, so three values cover both threads.
            // Anything else would be a value halfway along a ramp or a mix of two writes.
            const double shown = plugin.controller()->getParamNormalized(0);
            if (shown != 0.0 && shown != 0.5 && shown != 1.0)
                ADD_FAILURE() << "the controller shows " << shown;
        }
    });
    std::vector<float> left(256, 0.25f), right(256, -0.25f);
    for (int block = 0; block < 3000; ++block) {
        float* buffers[] = {left.data(), right.data()};
        // Processing is in place, so the last block's output has to be replaced with fresh input.
        std::fill(left.begin(), left.end(), 0.25f);
        std::fill(right.begin(), right.end(), -0.25f);
        // Every fourth block carries a point, at offsets 0, 4 and so on up to 252, so ramps of
        // many lengths meet the gains set by the other thread.
        const Point points[] = {{static_cast<std::int32_t>(block % 256), 0.5}};
        plugin.process(buffers, buffers, 256, block % 4 == 0 ? std::span<const Point>(points) : std::span<const Point>());
        if (block % 500 == 0)
            plugin.reactivate();
    }
    // Must come before join(): the other thread loops until it sees the flag.
    done = true;
    ui.join();
}

// The tail of a sound decays through the subnormal range, where the edition
// writes zeros of the samples' signs: held gains and ramps alike.
TEST_F(Vst3Module, WritesASubnormalOutputAsAZeroOfItsSign)
{
    const Stereo in = ombrel::test::decayingStereo();
    const Stereo expected = vstRender(in, std::vector<float>(in.left.size(), 1.0f));
    ASSERT_EQ(ombrel::test::subnormalSamples(expected), ombrel::test::kTestDecaySubnormals);
    auto plugin = create();
    // The length should be a multiple of 500; frames behind the last whole block would not be
    // processed and would stay 0 in the output.
    std::vector<Block> blocks(in.left.size() / 500, Block{500, {}});
    // Every other block gets a point at 250 with the value the gain already has. The expected
    // sound stays the same, but those blocks run through the ramp while the others hold their
    // gain.
    for (std::size_t i = 0; i < blocks.size(); i += 2)
        blocks[i].points = {{250, 1.0}};
    expectEditionBits(vst3Render(*plugin, in, blocks), expected);
}
