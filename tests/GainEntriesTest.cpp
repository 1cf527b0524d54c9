#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <random>
#include <vector>

#include "HostFloatingPointMode.h"
#include "SignalFixtures.h"
#include "dsp/StereoBlock.h"

// The gain sources for hosts that hand the gain over themselves, held to the
// live gain read at every sample: a gain that holds, and one per frame.
using ombrel::dsp::processBlock;
using ombrel::dsp::GainSource;
using ombrel::dsp::StereoCascades;
using ombrel::test::bitsOf;
using ombrel::test::floatOf;
using ombrel::test::HostMode;
using ombrel::test::kNonFiniteBits;
using ombrel::test::testSignal;

namespace {

// Where the block's four channel pointers point, as offsets into one buffer
// that holds both inputs first: left at 0, right at `frames`.
struct Layout {
    const char* name;
    std::int64_t in1, in2, out1, out2;
};

constexpr std::int64_t kFrames = 3000;
constexpr std::int64_t kOut = 2 * kFrames + 8;  // past both inputs
const Layout kLayouts[] = {
    {"apart", 0, kFrames, kOut, kOut + kFrames + 3},
    {"in place", 0, kFrames, 0, kFrames},
    {"channels crossed in place", 0, kFrames, kFrames, 0},
    {"one output buffer", 0, kFrames, kOut, kOut},
    {"outputs a frame apart", 0, kFrames, kOut, kOut + 1},
    {"output a frame into an input", 0, kFrames, 1, kFrames + 1},
};

// Sound with subnormals, non-finite samples and long silences in it.
std::vector<float> hostileSignal(std::size_t frames, unsigned seed)
{
    std::vector<float> signal = testSignal(frames, seed);
    signal[frames / 5] = floatOf(kNonFiniteBits[seed % std::size(kNonFiniteBits)]);
    return signal;
}

// Gains as hosts ramp them: steps, ramps down to silence, subnormal ones.
std::vector<float> gainCurve(std::size_t frames, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> level(0.0f, 1.0f);
    std::vector<float> gains(frames);
    float g = 1.0f;
    for (std::size_t i = 0; i < frames; ++i) {
        if (random() % 97 == 0)
            g = (random() % 4 == 0) ? (random() % 2 ? 0.0f : 1.0e-40f) : level(random);
        gains[i] = (i % 7 == 0) ? g * 0.5f : g;
    }
    return gains;
}

struct SharedBuffer {
    std::vector<float> buffer;
    StereoCascades cascades;
    explicit SharedBuffer(const std::vector<float>& left, const std::vector<float>& right)
        : buffer(kOut + 2 * kFrames + 8, 0.25f)
    {
        std::copy(left.begin(), left.end(), buffer.begin());
        std::copy(right.begin(), right.end(), buffer.begin() + kFrames);
    }
    // One block of `frames` frames from `start`, in the layout.
    template <typename Process>
    void block(const Layout& at, std::int64_t start, std::int64_t frames, Process process)
    {
        float* b = buffer.data();
        const float* inputs[] = {b + at.in1 + start, b + at.in2 + start};
        float* outputs[] = {b + at.out1 + start, b + at.out2 + start};
        process(cascades, inputs, outputs, static_cast<std::int32_t>(frames));
    }
};

// The definition: processBlock, one frame at a time, the gain set before each.
std::vector<float> referenceRun(const Layout& at, const std::vector<float>& left, const std::vector<float>& right,
                                const std::vector<float>& gains)
{
    SharedBuffer run(left, right);
    std::atomic<float> gain{1.0f};
    for (std::int64_t i = 0; i < kFrames; ++i) {
        gain = gains[i];
        run.block(at, i, 1, [&](StereoCascades& c, const float* const* in, float* const* out, std::int32_t n) {
            processBlock(c, GainSource::live(gain), in, out, n);
        });
    }
    return run.buffer;
}

void expectSameBits(const std::vector<float>& expected, const std::vector<float>& actual, const char* what)
{
    ASSERT_EQ(expected.size(), actual.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(bitsOf(expected[i]), bitsOf(actual[i])) << what << ", sample " << i;
}

}  // namespace

// Every layout a host may hand over, cut into random blocks, under a host
// mode that flushes subnormals and rounds toward zero.
TEST(GainEntries, GiveTheBitsOfTheGainReadAtEverySample)
{
    const std::vector<float> left = hostileSignal(kFrames, 1), right = hostileSignal(kFrames, 2);
    const std::vector<float> gains = gainCurve(kFrames, 3);
    const std::uint64_t saved = HostMode::get();
    for (const Layout& at : kLayouts) {
        const std::vector<float> expected = referenceRun(at, left, right, gains);
        std::vector<float> held(kFrames, gains[kFrames / 2]);
        const std::vector<float> expectedHeld = referenceRun(at, left, right, held);

        SharedBuffer withGains(left, right), atGain(left, right);
        std::mt19937 random(7);
        HostMode::set(HostMode::standard | HostMode::flushToZero | HostMode::denormalsAreZero |
                      HostMode::towardZero);
        for (std::int64_t start = 0; start < kFrames;) {
            const std::int64_t frames = std::min<std::int64_t>(random() % 700, kFrames - start);
            withGains.block(at, start, frames, [&](StereoCascades& c, const float* const* in, float* const* out,
                                                   std::int32_t n) {
                processBlock(c, GainSource::perFrame(gains.data() + start), in, out, n);
            });
            atGain.block(at, start, frames, [&](StereoCascades& c, const float* const* in, float* const* out,
                                                std::int32_t n) { processBlock(c, GainSource::held(held[0]), in, out, n); });
            start += frames;
        }
        HostMode::set(saved);
        expectSameBits(expected, withGains.buffer, at.name);
        expectSameBits(expectedHeld, atGain.buffer, at.name);
    }
}

TEST(GainEntries, NoFramesWriteNothing)
{
    const std::vector<float> left(kFrames, 0.5f), right(kFrames, 0.5f);
    for (const std::int32_t frames : {0, -1, INT32_MIN}) {
        SharedBuffer run(left, right);
        const std::vector<float> before = run.buffer;
        run.block(kLayouts[0], 0, frames, [&](StereoCascades& c, const float* const* in, float* const* out,
                                              std::int32_t n) { processBlock(c, GainSource::perFrame(nullptr), in, out, n); });
        run.block(kLayouts[0], 0, frames, [&](StereoCascades& c, const float* const* in, float* const* out,
                                              std::int32_t n) { processBlock(c, GainSource::held(0.5f), in, out, n); });
        expectSameBits(before, run.buffer, "no frames");
    }
}
