// Hosts pass whatever their tracks hold: NaN, infinities, subnormals, the
// largest floats, alone or in long runs, in either channel.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

#include "SignalFixtures.h"
#include "dsp/AllpassCascade.h"
#include "formats/vst2/AllpassEffect.h"
#include "hosts/vst2/HostCallback.h"

using namespace ombrel::vst2;

using ombrel::dsp::AllpassCascade;
using ombrel::vst2::AllpassEffect;
using ombrel::hosts::vst2::HostCallback;
using ombrel::test::bitsOf;
using ombrel::test::nonFiniteOutputBits;
using ombrel::test::testSignal;

namespace {

using Limits = std::numeric_limits<float>;

constexpr float kGain = 1.5f;  // above unity, so the largest floats overflow
// The bad run starts at a block boundary, after two blocks of 500. The longest run ends at frame
// 1399, which leaves 1600 clean frames in which the channel can recover.
constexpr std::size_t kFrames = 3000, kStart = 1000;

// One channel as a host may expect it: a fresh cascade after every
// non-finite sample, its float result times the gain.
std::vector<float> restartingAfterEachNonFinite(const std::vector<float>& in)
{
    AllpassCascade cascade;
    std::vector<float> out(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        out[i] = cascade.processSample(in[i]) * kGain;
        // The test is on the input, not on the output. A largest float can make the output
        // overflow while the state, held in doubles, stays finite; restarting then would wrongly
        // cut off the ringing.
        if (!std::isfinite(in[i]))
            cascade = AllpassCascade();
    }
    return out;
}

struct BadValue {
    const char* name;
    // A run of one writes only the first value; longer runs repeat the list from its start.
    std::vector<float> cycle;  // written in turn over the run
};

}  // namespace

// Every value is tried as a single sample and as a run of 400, in either channel and under both
// floating-point modes. Each case gets a new effect, so nothing carries over from the one before.
TEST(BadAudio, NonFiniteTinyAndHugeSamplesStayInTheirChannelAndCostOnlyTheirOwnFrames)
{
    const std::vector<BadValue> values = {
        {"NaN", {Limits::quiet_NaN()}},
        {"-NaN", {-Limits::quiet_NaN()}},
        {"signalling NaN", {Limits::signaling_NaN()}},
        {"+inf", {Limits::infinity()}},
        {"-inf", {-Limits::infinity()}},
        {"smallest subnormal", {Limits::denorm_min()}},
        {"largest subnormal, negative", {-std::nextafter(Limits::min(), 0.0f)}},
        {"largest float", {Limits::max()}},
        {"lowest float", {Limits::lowest()}},
        {"largest floats, alternating", {Limits::max(), Limits::lowest()}},
        {"all of them", {Limits::denorm_min(), Limits::max(), Limits::infinity(),
                         Limits::quiet_NaN(), Limits::lowest()}},
    };
    const std::vector<float> clean[] = {testSignal(kFrames, 21), testSignal(kFrames, 22)};
    const std::vector<float> cleanOut[] = {restartingAfterEachNonFinite(clean[0]),
                                          restartingAfterEachNonFinite(clean[1])};
    // The expected output is computed before the mode is switched, so the effect must give the
    // same bits whichever mode its host runs in. Where there is no such register, both passes are
    // alike.
    const unsigned hostModes[] = {0x1F80, 0x1F80 | 0x8000 | 0x0040};  // default; FTZ and DAZ

    for (const BadValue& value : values)
        for (std::size_t run : {1, 400})
            for (int channel : {0, 1})
                for ([[maybe_unused]] unsigned hostMode : hostModes) {
                    SCOPED_TRACE(std::string(value.name) + ", run " + std::to_string(run) +
                                 ", channel " + std::to_string(channel) + ", mode " +
                                 std::to_string(hostMode));
                    std::vector<float> in[] = {clean[0], clean[1]};
                    for (std::size_t i = 0; i < run; ++i)
                        in[channel][kStart + i] = value.cycle[i % value.cycle.size()];
                    const std::vector<float> expected = restartingAfterEachNonFinite(in[channel]);

                    AllpassEffect effect(HostCallback::callback);
                    // The calls go through the function pointers of the C structure, as a host's
                    // would, and not through the C++ class.
                    AEffect* e = effect.getAeffect();
                    e->setParameter(e, 0, kGain);
                    std::vector<float> out[] = {std::vector<float>(kFrames),
                                                std::vector<float>(kFrames)};
                    float* inputs[] = {in[0].data(), in[1].data()};
                    float* outputs[] = {out[0].data(), out[1].data()};
#if defined(__x86_64__) || defined(__i386__)
                    // The mode belongs to the thread and would outlast this case. No assertion
                    // stands between setting and restoring it, because a failing ASSERT returns at
                    // once and would leave the host's mode in force.
                    const unsigned saved = _mm_getcsr();
                    _mm_setcsr(hostMode);
#endif
                    for (std::size_t position = 0; position < kFrames; position += 500) {
                        float* in500[] = {inputs[0] + position, inputs[1] + position};
                        float* out500[] = {outputs[0] + position, outputs[1] + position};
                        e->processReplacing(e, in500, out500, 500);
                    }
#if defined(__x86_64__) || defined(__i386__)
                    _mm_setcsr(saved);
#endif
                    const std::vector<float>& hit = out[channel];
                    const std::vector<float>& other = out[1 - channel];
                    for (std::size_t i = 0; i < kFrames; ++i) {
                        // The channel without bad samples must match its clean rendering in every
                        // frame, which shows that the channels share no state.
                        ASSERT_EQ(bitsOf(other[i]), bitsOf(cleanOut[1 - channel][i])) << i;
                        ASSERT_EQ(bitsOf(hit[i]), bitsOf(expected[i])) << i << ": " << hit[i];
                    }
                    // Frames before the bad run were rendered in earlier blocks and must equal the
                    // clean rendering.
                    for (std::size_t i = 0; i < kStart; ++i)
                        ASSERT_EQ(bitsOf(hit[i]), bitsOf(cleanOut[channel][i])) << i;

                    const float first = in[channel][kStart];
                    // The branch goes by the first bad sample alone. The subnormal cases, and the
                    // mixed one, which begins with a subnormal, enter neither branch and rest on
                    // the bit comparisons above.
                    if (std::isnan(first) || std::isinf(first)) {
                        // Each non-finite sample comes out as it went in, and
                        // the channel is finite again from the next sample on.
                        for (std::size_t i = kStart; i < kFrames; ++i) {
                            // Finite input must give finite output from the very next frame, even
                            // though the state was non-finite just before.
                            if (std::isfinite(in[channel][i]))
                                ASSERT_TRUE(std::isfinite(hit[i])) << i;
                            else
                                ASSERT_EQ(bitsOf(hit[i]), nonFiniteOutputBits(bitsOf(in[channel][i]), kGain)) << i;
                        }
                    } else if (std::fabs(first) == Limits::max()) {
                        // Overflow gives infinities (their signs are checked with
                        // the definition above), never NaN, and the channel comes
                        // back to finite values.
                        std::size_t infinities = 0;
                        for (std::size_t i = kStart; i < kFrames; ++i) {
                            ASSERT_FALSE(std::isnan(hit[i])) << i;
                            // isinf gives a bool, which adds 0 or 1.
                            infinities += std::isinf(hit[i]);
                        }
                        // Makes sure that the case really overflows. After a single largest float
                        // the response starts with about 0.521 and -0.680 of it; times the gain of
                        // 1.5 that is 0.78, still finite, and then -1.02, which is beyond the
                        // float range.
                        EXPECT_GT(infinities, 0u);
                        EXPECT_TRUE(std::isfinite(hit.back()));
                    }
                }
}
