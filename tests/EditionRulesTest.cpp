// The rules the public plug-in validators hold a plug-in to, held here by our
// own host side for every edition but VST 2: one table of editions
// (hosts/editions) and one copy of each check (HostBlock), so that each rule
// is written once whatever the format.
#include <gtest/gtest.h>

#include <bit>
#include <clocale>
#include <cstdint>
#include <functional>
#ifndef _WIN32
#include <locale.h>
#endif
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "hosts/editions/Edition.h"
#include "hosts/editions/HostBlock.h"
#include "hosts/vst3/PluginInstance.h"
#include "hosts/vst3/PluginModule.h"

using ombrel::hosts::editions::BlockAnswer;
using ombrel::hosts::editions::Edition;
using ombrel::hosts::editions::EditionInstance;
using ombrel::hosts::editions::HostBlock;

namespace {

struct EditionRow {
    const char* name;
    std::function<std::unique_ptr<Edition>()> load;
    // LV2 announces no block size: its hosts may run blocks twice as long
    // as the longest they had in mind.
    bool takesLongerBlocks;
};

void PrintTo(const EditionRow& row, std::ostream* out)
{
    *out << row.name;
}

const EditionRow kEditions[] = {
    {"Vst3", [] { return ombrel::hosts::editions::vst3Edition(OMBREL_VST3_MODULE_PATH); }, false},
    {"Clap", [] { return ombrel::hosts::editions::clapEdition(OMBREL_CLAP_MODULE_PATH); }, false},
#ifdef OMBREL_LV2_MODULE_PATH
    {"Lv2", [] { return ombrel::hosts::editions::lv2Edition(OMBREL_LV2_MODULE_PATH, OMBREL_LV2_BUNDLE "/"); },
     true},
#endif
};

// A locale no plug-in sets by itself (where the system has it): a call that
// set another, for the process or for its thread, would change how the host
// prints and reads numbers.
constexpr char kHostLocale[] = "C.UTF-8";
std::string hostLocale;

std::string localeProblem(const char* call)
{
    const char* now = std::setlocale(LC_ALL, nullptr);
    if (!now || now != hostLocale)
        return std::string(call) + " left the process's locale " + (now ? now : "(none)");
#ifndef _WIN32
    if (uselocale(nullptr) != LC_GLOBAL_LOCALE)
        return std::string(call) + " left a locale of its own on the thread";
#endif
    return "";
}

// Noise at full scale, then a long silence in which the cascades decay
// through the float subnormals (from about 10 000 frames on at 44.1 kHz).
struct Signal {
    std::vector<float> left, right;
};
Signal soundThenSilence(std::size_t sound, std::size_t frames, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    Signal signal{std::vector<float>(frames), std::vector<float>(frames)};
    for (std::size_t i = 0; i < sound && i < frames; ++i) {
        signal.left[i] = noise(random);
        signal.right[i] = noise(random);
    }
    return signal;
}

// Block lengths as validators draw them: one call in five of 1 frame, the
// others from 1 to `most`.
std::uint32_t blockLength(std::mt19937& random, std::uint32_t most)
{
    if (random() % 5 == 0)
        return 1;
    return std::uniform_int_distribution<std::uint32_t>(1, most)(random);
}

class EditionRules : public ::testing::TestWithParam<EditionRow> {
protected:
    void SetUp() override
    {
        std::setlocale(LC_ALL, kHostLocale);
        hostLocale = std::setlocale(LC_ALL, nullptr);
        edition = GetParam().load();
        ASSERT_EQ(edition->error(), "");
    }
    void TearDown() override { std::setlocale(LC_ALL, "C"); }

    std::unique_ptr<EditionInstance> instance()
    {
        std::unique_ptr<EditionInstance> made = edition->instance();
        EXPECT_NE(made, nullptr);
        return made;
    }

    // One call, checked: the block's rules and the locale after it.
    static std::string call(EditionInstance& plugin, HostBlock& block, const Signal& signal, std::size_t at,
                            std::uint32_t frames, std::optional<double> gain = {})
    {
        block.prepare(signal.left.data() + at, signal.right.data() + at, frames);
        const BlockAnswer answer = plugin.process(block.inputs(), block.outputs(), frames, gain);
        if (!answer.processed)
            return "refused a block of " + std::to_string(frames) + " frames";
        const std::string locale = localeProblem("process");
        return !locale.empty() ? locale : block.problem(frames, answer.constantChannels);
    }

    std::unique_ptr<Edition> edition;
};

// The rules of what a host reads and keeps of an edition: its texts, its
// state and the gain it reports. LV2 gives a host none of them (the gain is
// the host's own port), so these run for VST 3 and CLAP.
class HostedEditionRules : public EditionRules {};

}  // namespace

// Sound, then silence until the cascades have decayed through the
// subnormals, in random blocks: each call writes each of its frames, finite
// and not subnormal, and nothing else; its separate inputs stay as they
// were, and a channel said to be constant is.
TEST_P(EditionRules, EveryCallWritesItsFramesFinitelyAndNothingElse)
{
    auto plugin = instance();
    ASSERT_TRUE(plugin);
    ASSERT_TRUE(plugin->activate(44100.0, 1024));
    const Signal signal = soundThenSilence(4000, 60000, 1);
    HostBlock block(1024 + 16);
    std::mt19937 random(2);
    for (std::size_t at = 0; at < signal.left.size();) {
        const auto frames =
            static_cast<std::uint32_t>(std::min<std::size_t>(blockLength(random, 1024), signal.left.size() - at));
        const std::string problem = call(*plugin, block, signal, at, frames);
        ASSERT_EQ(problem, "") << "block at frame " << at;
        at += frames;
    }
}

// Every rate a host may choose, down to odd ones, and every longest block,
// with random blocks up to it (LV2: up to twice it) and runs of 0 frames.
TEST_P(EditionRules, EverySampleRateAndBlockSizeGivesFiniteOutput)
{
    const double rates[] = {8000, 22050, 44100, 48000, 88200, 96000, 192000, 384000, 768000,
                            1234.5678, 12345.678, 123456.78};
    const std::uint32_t longest[] = {1, 10, 17, 256, 1024, 1536, 2027, 4096, 16384};
    const std::uint32_t stretch = GetParam().takesLongerBlocks ? 2 : 1;
    const Signal signal = soundThenSilence(2 * 16384, 2 * 16384, 3);
    std::mt19937 random(4);
    auto plugin = instance();
    ASSERT_TRUE(plugin);
    for (double rate : rates) {
        for (std::uint32_t most : longest) {
            SCOPED_TRACE(std::to_string(rate) + " Hz, blocks of at most " + std::to_string(most));
            ASSERT_TRUE(plugin->activate(rate, most));
            ASSERT_EQ(localeProblem("activate"), "");
            HostBlock block(stretch * most + 16);
            for (int i = 0; i < 12; ++i) {
                const std::uint32_t frames = blockLength(random, stretch * most);
                ASSERT_EQ(call(*plugin, block, signal, 0, frames), "") << "call " << i;
            }
            // A run of no frames writes nothing and reads nothing.
            block.prepare(nullptr, nullptr, 0);
            const BlockAnswer answer = plugin->process(block.inputs(), block.outputs(), 0);
            if (answer.processed) {
                ASSERT_EQ(block.problem(0, answer.constantChannels), "");
            }
        }
    }
}

// For 100 gains over the range, ends included: the text of a gain reads as
// a gain v, whose text is the same text, which reads as v again exactly.
TEST_P(HostedEditionRules, TextsRoundTrip)
{
    ASSERT_TRUE(edition->hasTexts());
    auto plugin = instance();
    ASSERT_TRUE(plugin);
    for (int i = 0; i < 100; ++i) {
        const double gain = i / 99.0;
        SCOPED_TRACE(gain);
        const std::optional<std::string> text = plugin->text(gain);
        ASSERT_TRUE(text);
        const std::optional<double> value = plugin->valueOf(*text);
        ASSERT_TRUE(value) << *text;
        EXPECT_EQ(plugin->text(*value), text);
        EXPECT_EQ(plugin->valueOf(*text), value) << *text;
    }
    EXPECT_EQ(localeProblem("the texts"), "");
}

// A state saved through writes of at most 23 bytes (and of 1) loads into a
// fresh instance through reads of at most 17 and saves again the same
// bytes; three loads of 1 MiB of noise neither crash nor change the gain.
// (Each edition's module test refuses an empty state.)
TEST_P(HostedEditionRules, StatesRoundTripAndBrokenOnesChangeNothing)
{
    ASSERT_TRUE(edition->hasState());
    for (double gain : {0.0, 0.3, 0.77, 1.0}) {
        SCOPED_TRACE(gain);
        auto saver = instance();
        ASSERT_TRUE(saver && saver->flushGain(gain));
        const std::optional<std::vector<std::uint8_t>> saved = saver->save(23);
        ASSERT_TRUE(saved);
        auto loader = instance();
        ASSERT_TRUE(loader);
        ASSERT_TRUE(loader->load(*saved, 17));
        const std::optional<double> loaded = loader->gain();
        ASSERT_TRUE(loaded);
        EXPECT_NEAR(*loaded, gain, 0.1);
        EXPECT_EQ(loader->save(23), saved);
        EXPECT_EQ(saver->save(1), saved);
    }

    auto plugin = instance();
    ASSERT_TRUE(plugin && plugin->flushGain(0.25));
    const std::optional<double> before = plugin->gain();
    std::mt19937 random(5);
    std::vector<std::uint8_t> noise(1 << 20);
    for (int load = 0; load < 3; ++load) {
        for (std::uint8_t& byte : noise)
            byte = static_cast<std::uint8_t>(random());
        plugin->load(noise, noise.size());
        EXPECT_EQ(plugin->gain(), before) << "load " << load;
    }
    EXPECT_EQ(localeProblem("the states"), "");
}

// A gain set by a flush on one instance and by a change at frame 0 of a
// block on another is the same gain, whatever the host sent.
TEST_P(HostedEditionRules, FlushAndChangeAtFrameZeroAgree)
{
    auto probe = instance();
    ASSERT_TRUE(probe && probe->gain());
    const Signal signal = soundThenSilence(64, 64, 6);
    for (double gain : {0.0, 0.3, 1.0, -0.5, 2.0, std::nan("")}) {
        SCOPED_TRACE(gain);
        auto flushed = instance();
        auto changed = instance();
        ASSERT_TRUE(flushed && changed);
        ASSERT_TRUE(flushed->activate(48000.0, 64) && changed->activate(48000.0, 64));
        ASSERT_TRUE(flushed->flushGain(gain));
        HostBlock block(64);
        ASSERT_EQ(call(*changed, block, signal, 0, 64, gain), "");
        EXPECT_EQ(flushed->gain(), changed->gain());
    }
}

const auto rowName = [](const ::testing::TestParamInfo<EditionRow>& row) { return std::string(row.param.name); };
INSTANTIATE_TEST_SUITE_P(Editions, EditionRules, ::testing::ValuesIn(kEditions), rowName);
// The first two rows: VST 3 and CLAP.
INSTANTIATE_TEST_SUITE_P(Editions, HostedEditionRules, ::testing::ValuesIn(kEditions, kEditions + 2), rowName);

// Each bus layout the VST 3 edition accepts is processed once, as it is,
// under the rules of every call; the layouts it refuses leave the last one
// it accepted. This host processes buses of two channels only: a layout of
// any other count that the edition accepted fails here.
TEST(Vst3BusLayouts, EveryAcceptedLayoutIsProcessedOnce)
{
    using namespace ombrel::vst3;
    ombrel::hosts::vst3::PluginModule library(OMBREL_VST3_MODULE_PATH);
    ASSERT_EQ(library.error(), "");
    PClassInfo info{};
    ASSERT_EQ(library.factory()->getClassInfo(0, &info), kResultOk);
    ombrel::hosts::vst3::PluginInstance plugin(library.factory(), info.cid, 256);
    ASSERT_TRUE(plugin.ready()) << plugin.error();

    constexpr SpeakerArrangement kCentre = 1 << 2, kSurround51 = 0x3F, kMono = 1 << 19;
    const SpeakerArrangement layouts[] = {0, kSpeakerL, kSpeakerR, kMono, kStereo, kStereo | kCentre, kSurround51};
    const Signal signal = soundThenSilence(256, 256, 7);
    HostBlock block(256 + 16);
    int accepted = 0;
    for (SpeakerArrangement in : layouts) {
        for (SpeakerArrangement out : layouts) {
            for (std::int32_t buses : {0, 1, 2}) {
                SCOPED_TRACE("in " + std::to_string(in) + ", out " + std::to_string(out) + ", " +
                             std::to_string(buses) + " buses");
                const SpeakerArrangement ins[] = {in, in}, outs[] = {out, out};
                plugin.processor()->setProcessing(0);
                plugin.component()->setActive(0);
                if (plugin.processor()->setBusArrangements(const_cast<SpeakerArrangement*>(ins), buses,
                                                           const_cast<SpeakerArrangement*>(outs), buses) !=
                    kResultTrue) {
                    ASSERT_EQ(plugin.component()->setActive(1), kResultOk);
                    continue;
                }
                ++accepted;
                SpeakerArrangement now = 0;
                ASSERT_EQ(plugin.processor()->getBusArrangement(kInput, 0, &now), kResultOk);
                EXPECT_EQ(now, in);
                ASSERT_EQ(plugin.processor()->getBusArrangement(kOutput, 0, &now), kResultOk);
                EXPECT_EQ(now, out);
                ASSERT_EQ(buses, 1);
                ASSERT_EQ(std::popcount(in), 2);
                ASSERT_EQ(std::popcount(out), 2);
                ASSERT_EQ(plugin.component()->setActive(1), kResultOk);
                ASSERT_EQ(plugin.processor()->setProcessing(1), kResultOk);
                block.prepare(signal.left.data(), signal.right.data(), 256);
                ASSERT_EQ(plugin.process(const_cast<float* const*>(block.inputs()), block.outputs(), 256), kResultOk);
                EXPECT_EQ(block.problem(256, plugin.silenceFlags()), "");
            }
        }
    }
    EXPECT_GE(accepted, 1);
    plugin.processor()->setProcessing(1);
}
