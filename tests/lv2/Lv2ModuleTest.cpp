// Drives the built LV2 module the way an LV2 host does, through
// lv2_descriptor only, and holds its output to the VST 2 module's, bit for bit.
#include <gtest/gtest.h>

#include <lv2/core/lv2.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "EditionReference.h"
#include "HeapInUse.h"
#include "HostFloatingPointMode.h"
#include "hosts/loader/ModuleFile.h"

using ombrel::hosts::loader::ModuleFile;
using ombrel::test::bitsOf;
using ombrel::test::expectEditionBits;
using ombrel::test::GainRun;
using ombrel::test::heardGain;
using ombrel::test::HostMode;
using ombrel::test::Stereo;
using ombrel::test::stereoSignal;
using ombrel::test::vst2Render;

namespace {

// The port indices the bundle's Turtle declares.
enum Port : std::uint32_t { kGain, kInput1, kInput2, kOutput1, kOutput2 };

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr std::uint32_t kUntouched = 0xA5A5A5A5;

// Sound, then silence long enough for the cascades to reach the float
// subnormals and rest.
const Stereo& stream()
{
    static const Stereo signal = stereoSignal(40000, 1);
    return signal;
}

// Lengths and gains taken in turn, each list cycled, until the stream ends:
// the run() calls of a schedule, each with the value on the gain port.
std::vector<GainRun> schedule(const std::vector<std::uint32_t>& lengths, const std::vector<float>& gains,
                              std::size_t total)
{
    std::vector<GainRun> runs;
    for (std::size_t done = 0, i = 0; done < total; ++i) {
        const std::uint32_t frames =
            static_cast<std::uint32_t>(std::min<std::size_t>(lengths[i % lengths.size()], total - done));
        runs.push_back({frames, gains[i % gains.size()]});
        done += frames;
    }
    return runs;
}

// What the VST 2 module must be given to sound as the LV2 module does for
// these values on its gain port.
std::vector<GainRun> heard(std::vector<GainRun> runs)
{
    for (GainRun& run : runs)
        run.gain = heardGain(run.gain);
    return runs;
}

class Lv2Module : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        module = std::make_unique<ModuleFile>(OMBREL_LV2_MODULE_PATH);
        const auto entry = reinterpret_cast<LV2_Descriptor_Function>(module->symbol("lv2_descriptor"));
        ASSERT_NE(entry, nullptr);
        descriptor = entry(0);
        ASSERT_NE(descriptor, nullptr);
    }
    static void TearDownTestSuite() { module.reset(); }

    static inline std::unique_ptr<ModuleFile> module;
    static inline const LV2_Descriptor* descriptor = nullptr;
};

// One instance, instantiated as a host without features does it.
class Instance {
public:
    explicit Instance(const LV2_Descriptor& descriptor, double sampleRate = 48000.0)
        : d_(descriptor), handle_(d_.instantiate(&d_, sampleRate, OMBREL_LV2_BUNDLE "/", kNoFeatures))
    {
    }
    ~Instance()
    {
        if (handle_)
            d_.cleanup(handle_);
    }
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    bool ready() const { return handle_ != nullptr; }
    void connect(std::uint32_t port, void* data) { d_.connect_port(handle_, port, data); }
    void activate() { d_.activate(handle_); }
    void deactivate() { d_.deactivate(handle_); }
    void run(std::uint32_t frames) { d_.run(handle_, frames); }

private:
    static constexpr const LV2_Feature* kNoFeatures[] = {nullptr};
    const LV2_Descriptor& d_;
    LV2_Handle handle_;
};

// How a host connects the audio ports: to buffers of their own, each output
// to its own input's buffer, or each output to the other input's buffer.
enum class Wiring { Separate, InPlace, Crossed };

// Runs `in` through the instance, one run() per entry of the schedule, the
// gain port set before each; the buffers are connected afresh at every run,
// at the frames it covers, each channel `lead` floats into its memory.
Stereo lv2Render(Instance& plugin, const Stereo& in, const std::vector<GainRun>& runs, Wiring wiring,
                 std::size_t lead = 0)
{
    const auto padded = [lead](const std::vector<float>& x) {
        std::vector<float> memory(lead, kNaN);
        memory.insert(memory.end(), x.begin(), x.end());
        return memory;
    };
    const auto unpadded = [lead](const std::vector<float>& memory) {
        return std::vector<float>(memory.begin() + static_cast<std::ptrdiff_t>(lead), memory.end());
    };
    Stereo work{padded(in.left), padded(in.right)};
    Stereo out{std::vector<float>(work.left.size()), std::vector<float>(work.right.size())};
    std::memset(out.left.data(), 0xA5, out.left.size() * sizeof(float));
    std::memset(out.right.data(), 0xA5, out.right.size() * sizeof(float));
    float gain = 0.0f;
    plugin.connect(kGain, &gain);
    std::size_t at = lead;
    for (const GainRun& step : runs) {
        float* in1 = work.left.data() + at;
        float* in2 = work.right.data() + at;
        plugin.connect(kInput1, in1);
        plugin.connect(kInput2, in2);
        switch (wiring) {
        case Wiring::Separate:
            plugin.connect(kOutput1, out.left.data() + at);
            plugin.connect(kOutput2, out.right.data() + at);
            break;
        case Wiring::InPlace:
            plugin.connect(kOutput1, in1);
            plugin.connect(kOutput2, in2);
            break;
        case Wiring::Crossed:
            plugin.connect(kOutput1, in2);
            plugin.connect(kOutput2, in1);
            break;
        }
        gain = step.gain;
        plugin.run(step.frames);
        at += step.frames;
    }
    if (wiring == Wiring::Crossed)
        return {unpadded(work.right), unpadded(work.left)};
    const Stereo& written = wiring == Wiring::Separate ? out : work;
    return {unpadded(written.left), unpadded(written.right)};
}

Stereo lv2Render(const LV2_Descriptor& descriptor, const Stereo& in, const std::vector<GainRun>& runs,
                 Wiring wiring = Wiring::Separate, std::size_t lead = 0)
{
    Instance plugin(descriptor);
    EXPECT_TRUE(plugin.ready());
    plugin.activate();
    Stereo out = lv2Render(plugin, in, runs, wiring, lead);
    plugin.deactivate();
    return out;
}

}  // namespace

TEST_F(Lv2Module, DescribesOnePluginUnderItsUri)
{
    EXPECT_STREQ(descriptor->URI, OMBREL_LV2_URI);
    EXPECT_NE(descriptor->instantiate, nullptr);
    EXPECT_NE(descriptor->connect_port, nullptr);
    EXPECT_NE(descriptor->run, nullptr);
    EXPECT_NE(descriptor->cleanup, nullptr);
    const auto entry = reinterpret_cast<LV2_Descriptor_Function>(module->symbol("lv2_descriptor"));
    EXPECT_EQ(entry(0), descriptor);
    for (std::uint32_t index : {1u, 2u, 0xFFFFFFFFu})
        EXPECT_EQ(entry(index), nullptr) << index;
    if (descriptor->extension_data) {
        for (const char* uri : {"http://lv2plug.in/ns/ext/state#interface", "", "urn:nothing"})
            EXPECT_EQ(descriptor->extension_data(uri), nullptr) << uri;
    }
}

// Every split into runs, every wiring and every gain a host can write to
// the port, NaN and values outside 0 to 1 included, as the VST 2 module
// gives for the same blocks and gains.
TEST_F(Lv2Module, OutputEqualsTheVstModuleBitForBit)
{
    const std::size_t total = stream().left.size();
    const struct {
        const char* name;
        std::vector<std::uint32_t> lengths;
        std::vector<float> gains;
        Wiring wiring;
    } cases[] = {
        {"one run, unity", {40000}, {1.0f}, Wiring::Separate},
        {"one frame a run, half", {1}, {0.5f}, Wiring::InPlace},
        {"odd lengths and empty runs, crossed", {0, 1, 7, 300, 0, 4097, 1, 513, 2}, {0.5f}, Wiring::Crossed},
        {"a gain outside 0 to 1", {256, 1, 1023}, {7.0f, -0.5f, 1.5f, 1.0000001f}, Wiring::Separate},
        {"NaN, infinities and zeros", {999, 3, 0, 64, 5}, {kNaN, 0.0f, INFINITY, -0.0f, -INFINITY},
         Wiring::InPlace},
        {"in range, bit for bit", {100, 3}, {1e-45f, 0.99999994f, 0.1f}, Wiring::Crossed},
        {"the gain changes between runs", {512, 1, 31}, {0.25f, 1.0f, 0.0f, 0.75f}, Wiring::Crossed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<GainRun> runs = schedule(c.lengths, c.gains, total);
        expectEditionBits(lv2Render(*descriptor, stream(), runs, c.wiring), vst2Render(stream(), heard(runs)));
    }
}

// Hosts align their buffers to a float and no more: every wiring with its
// buffers 0 to 7 floats into their memory, in runs long enough for each
// frame loop, and odd ones, which move the next run's buffers by a float.
TEST_F(Lv2Module, BuffersAtEveryFourByteOffsetGiveTheVstModulesBits)
{
    const std::vector<GainRun> runs = schedule({300, 1, 64, 3, 1000, 7}, {0.5f}, stream().left.size());
    const Stereo expected = vst2Render(stream(), runs);
    const struct {
        const char* name;
        Wiring wiring;
    } wirings[] = {{"separate", Wiring::Separate}, {"in place", Wiring::InPlace}, {"crossed", Wiring::Crossed}};
    for (const auto& w : wirings)
        for (std::size_t lead = 0; lead < 8; ++lead) {
            SCOPED_TRACE(std::string(w.name) + ", " + std::to_string(lead) + " floats in");
            expectEditionBits(lv2Render(*descriptor, stream(), runs, w.wiring, lead), expected);
        }
}

TEST_F(Lv2Module, InstancesShareNothing)
{
    const std::vector<GainRun> runs = schedule({300, 7}, {0.5f}, stream().left.size());
    const Stereo alone = vst2Render(stream(), runs);
    Instance a(*descriptor), b(*descriptor);
    a.activate();
    b.activate();
    // b runs a different signal first, then a runs while b goes on.
    const Stereo other = stereoSignal(5000, 3);
    lv2Render(b, other, schedule({5000}, {1.0f}, 5000), Wiring::InPlace);
    expectEditionBits(lv2Render(a, stream(), runs, Wiring::Separate), alone);
    lv2Render(b, other, schedule({5000}, {1.0f}, 5000), Wiring::InPlace);
}

TEST_F(Lv2Module, ActivateStartsFromSilenceAgain)
{
    const std::vector<GainRun> runs = schedule({4096}, {1.0f}, stream().left.size());
    const Stereo fresh = vst2Render(stream(), runs);
    const Stereo sound = stereoSignal(2000, 5);

    Instance plugin(*descriptor);
    plugin.activate();
    lv2Render(plugin, sound, schedule({2000}, {1.0f}, 2000), Wiring::Separate);
    // Without a new activation the sound before rings on into the stream.
    const Stereo continued = lv2Render(plugin, stream(), runs, Wiring::Separate);
    EXPECT_NE(bitsOf(continued.left[0]), bitsOf(fresh.left[0]));
    EXPECT_NE(bitsOf(continued.right[0]), bitsOf(fresh.right[0]));

    lv2Render(plugin, sound, schedule({2000}, {1.0f}, 2000), Wiring::Separate);
    plugin.deactivate();
    plugin.activate();
    expectEditionBits(lv2Render(plugin, stream(), runs, Wiring::Separate), fresh);
    plugin.deactivate();
}

TEST_F(Lv2Module, HostFloatingPointModeChangesNothingAndComesBack)
{
    const std::vector<GainRun> runs = schedule({256, 1, 1000}, {0.5f}, stream().left.size());
    const Stereo expected = vst2Render(stream(), runs);
    const std::uint64_t saved = HostMode::get();
    for (std::uint64_t extra : {HostMode::flushToZero, HostMode::denormalsAreZero, HostMode::towardZero,
                                HostMode::upward,
                                HostMode::flushToZero | HostMode::denormalsAreZero | HostMode::towardZero}) {
        SCOPED_TRACE(extra);
        Instance plugin(*descriptor);
        plugin.activate();
        const std::uint64_t hostMode = HostMode::standard | extra;
        HostMode::set(hostMode);
        const Stereo out = lv2Render(plugin, stream(), runs, Wiring::InPlace);
        const std::uint64_t after = HostMode::get();
        HostMode::set(saved);
        EXPECT_EQ(after & ~HostMode::stickyFlags, hostMode);  // sticky flags aside
        expectEditionBits(out, expected);
        plugin.deactivate();
    }
}

// The coefficients do not follow the sample rate, so every rate, even one
// no host would give, gets the very same filter.
TEST_F(Lv2Module, EverySampleRateInstantiatesTheSameFilter)
{
    const Stereo in = stereoSignal(3000, 7);
    const std::vector<GainRun> runs = schedule({3000}, {1.0f}, 3000);
    const Stereo expected = vst2Render(in, runs);
    for (double rate : {44100.0, 48000.0, 8000.0, 384000.0, 1.0, 0.0, -48000.0,
                        std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(rate);
        Instance plugin(*descriptor, rate);
        ASSERT_TRUE(plugin.ready());
        plugin.activate();
        expectEditionBits(lv2Render(plugin, in, runs, Wiring::Separate), expected);
        plugin.deactivate();
    }
}

// A host must connect every port before it runs an instance; one that does
// not gets a defined answer. Without the gain port the gain stays as it was
// (at first the default, 1.0); while an audio port is unconnected nothing is
// written. A port the plug-in does not have is ignored.
TEST_F(Lv2Module, UnconnectedAndUnknownPortsAreHarmless)
{
    Stereo in = stereoSignal(1000, 9);
    Stereo out{std::vector<float>(1000), std::vector<float>(1000)};
    std::memset(out.left.data(), 0xA5, out.left.size() * sizeof(float));
    std::memset(out.right.data(), 0xA5, out.right.size() * sizeof(float));
    Instance plugin(*descriptor);
    plugin.activate();
    float stray = 0.25f;
    for (std::uint32_t port : {5u, 6u, 1000u, 0xFFFFFFFFu})
        plugin.connect(port, &stray);
    const auto connectAudioAt = [&](std::size_t at) {
        plugin.connect(kInput1, in.left.data() + at);
        plugin.connect(kInput2, in.right.data() + at);
        plugin.connect(kOutput1, out.left.data() + at);
        plugin.connect(kOutput2, out.right.data() + at);
    };

    plugin.run(1000);  // nothing connected
    connectAudioAt(0);
    plugin.connect(kOutput2, nullptr);
    plugin.run(1000);  // one output missing
    for (std::size_t i = 0; i < out.left.size(); ++i)
        ASSERT_EQ(bitsOf(out.left[i]), kUntouched) << i;
    connectAudioAt(0);
    plugin.run(0);
    EXPECT_EQ(bitsOf(out.left[0]), kUntouched);
    EXPECT_EQ(bitsOf(out.right[0]), kUntouched);

    // Neither run above touched the history. The gain port unconnected: the
    // default; connected: its value; disconnected again: the value last read.
    plugin.run(400);
    float gain = 0.5f;
    plugin.connect(kGain, &gain);
    connectAudioAt(400);
    plugin.run(300);
    gain = 0.0f;
    plugin.connect(kGain, nullptr);
    connectAudioAt(700);
    plugin.run(300);
    plugin.deactivate();
    expectEditionBits(out, vst2Render(in, schedule({400, 600}, {1.0f, 0.5f}, 1000)));
}

// Hosts that scan for plug-ins load and unload a module many times; anything
// the module left behind (such as its C++ runtime's exception reserve of
// about 70 KB) would add up, round by round.
TEST(Lv2ModuleLoading, LoadingAndUnloadingTheModuleLeavesNoMemoryBehind)
{
    constexpr int kRounds = 16;
    std::optional<std::size_t> first;
    std::vector<float> buffer(64, 0.5f);
    float gain = 1.0f;
    for (int round = 0; round < kRounds; ++round) {
        {
            const ModuleFile module(OMBREL_LV2_MODULE_PATH);  // unloaded at the end of the block
            const auto entry = reinterpret_cast<LV2_Descriptor_Function>(module.symbol("lv2_descriptor"));
            ASSERT_NE(entry, nullptr);
            Instance plugin(*entry(0));
            ASSERT_TRUE(plugin.ready());
            plugin.connect(kGain, &gain);
            for (std::uint32_t port : {kInput1, kInput2, kOutput1, kOutput2})
                plugin.connect(port, buffer.data());
            plugin.activate();
            plugin.run(64);
            plugin.deactivate();
        }
        if (round == 0)
            first = ombrel::test::heapInUse();
    }
    if (first) {
        EXPECT_LE(ombrel::test::heapInUse().value_or(0), *first + 1024 * kRounds);
    }
}

// The tail of a sound decays through the subnormal range, where the edition
// writes zeros of the samples' signs.
TEST_F(Lv2Module, WritesASubnormalOutputAsAZeroOfItsSign)
{
    const Stereo in = ombrel::test::decayingStereo();
    const std::vector<GainRun> runs = schedule({500, 1, 77}, {1.0f}, in.left.size());
    const Stereo expected = vst2Render(in, runs);
    ASSERT_EQ(ombrel::test::subnormalSamples(expected), ombrel::test::kTestDecaySubnormals);
    expectEditionBits(lv2Render(*descriptor, in, runs), expected);
}
