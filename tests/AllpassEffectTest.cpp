/*
 * Runs the VST 2 effect over a fixed stereo signal and compares whole renderings bit for bit. A
 * shared helper cuts the signal into blocks and calls a hook after each one, where a test can send
 * host requests or change the gain. The tests use a separate effect for each rendering, since
 * filter state carries over from block to block. Together they require that both entry points give
 * the same output, that host requests leave the sound alone, and that a new gain takes effect at a
 * block boundary.
 */
#include <gtest/gtest.h>

#include <vector>

#include "SignalFixtures.h"
#include "formats/vst2/AllpassEffect.h"
#include "hosts/vst2/HostCallback.h"
#include "interfaces/vst2/Opcodes.h"

using namespace ombrel::vst2;

using ombrel::vst2::AllpassEffect;
using ombrel::hosts::vst2::HostCallback;
using ombrel::test::bitsOf;
using ombrel::test::testSignal;

namespace {

struct Rendered {
    std::vector<float> left, right;
};

enum class Entry { process, processReplacing };

// Renders the fixture through one effect in blocks of 333 frames, calling
// `between` after every block, into output buffers prefilled with 0.5.
template <typename Between>
Rendered render(AllpassEffect& effect, Entry entry, Between between)
{
    const std::vector<float> inLeft = testSignal(6000, 3), inRight = testSignal(6000, 4);
    Rendered out{std::vector<float>(6000, 0.5f), std::vector<float>(6000, 0.5f)};
    // The block length doesn't divide the signal: 18 blocks of 333 cover 5994 frames and a
    // nineteenth takes the remaining 6, so a short block is tested as well.
    for (int position = 0; position < 6000; position += 333) {
        const int frames = std::min(333, 6000 - position);
        float* inputs[] = {const_cast<float*>(inLeft.data()) + position,
                           const_cast<float*>(inRight.data()) + position};
        float* outputs[] = {out.left.data() + position, out.right.data() + position};
        if (entry == Entry::process)
            effect.process(inputs, outputs, frames);
        else
            effect.processReplacing(inputs, outputs, frames);
        between(effect);
    }
    return out;
}

// Expects b to be at least as long as a. A failed ASSERT leaves only this function, and the
// calling test goes on.
void expectSameBits(const Rendered& a, const Rendered& b)
{
    for (std::size_t i = 0; i < a.left.size(); ++i) {
        ASSERT_EQ(bitsOf(a.left[i]), bitsOf(b.left[i])) << i;
        ASSERT_EQ(bitsOf(a.right[i]), bitsOf(b.right[i])) << i;
    }
}

}  // namespace

TEST(AllpassEffect, ProcessEqualsProcessReplacingAndNeitherAdds)
{
    AllpassEffect a(HostCallback::callback), b(HostCallback::callback);
    const auto nothing = [](AllpassEffect&) {};
    const Rendered replaced = render(a, Entry::processReplacing, nothing);
    const Rendered processed = render(b, Entry::process, nothing);
    expectSameBits(replaced, processed);
    // The fixture starts with noise: prefilled 0.5 would show through an adding process.
    EXPECT_NE(replaced.left[0], 0.5f);
}

TEST(AllpassEffect, HostRequestsBetweenBlocksChangeNoOutputSample)
{
    AllpassEffect plain(HostCallback::callback);
    const Rendered expected = render(plain, Entry::processReplacing, [](AllpassEffect&) {});
    // Captureless lambdas convert to plain function pointers, so they fit in one vector. Each runs
    // after every block, and a request that cleared the filter state or recomputed coefficients
    // would show from the second block on.
    const std::vector<void (*)(AllpassEffect&)> requests = {
        [](AllpassEffect& e) {
            e.dispatcher(effMainsChanged, 0, 0, nullptr, 0.0f);
            e.dispatcher(effMainsChanged, 0, 1, nullptr, 0.0f);
        },
        [](AllpassEffect& e) { e.dispatcher(effSetSampleRate, 0, 0, nullptr, 96000.0f); },
        [](AllpassEffect& e) { e.dispatcher(effSetBlockSizeAndSampleRate, 0, 256, nullptr, 48000.0f); },
        [](AllpassEffect& e) {
            e.dispatcher(effOpen, 0, 0, nullptr, 0.0f);
            e.dispatcher(effStartProcess, 0, 0, nullptr, 0.0f);
            e.dispatcher(effSetProgram, 0, 0, nullptr, 0.0f);
            // Rendering goes on in blocks of 333 although 64 is announced here, so the output must
            // not depend on the announced size.
            e.dispatcher(effSetBlockSize, 0, 64, nullptr, 0.0f);
            e.dispatcher(effStopProcess, 0, 0, nullptr, 0.0f);
        },
    };
    for (auto request : requests) {
        AllpassEffect effect(HostCallback::callback);
        expectSameBits(render(effect, Entry::processReplacing, request), expected);
    }
}

TEST(AllpassEffect, GainChangeBetweenBlocksAppliesFromTheNextFrame)
{
    AllpassEffect reference(HostCallback::callback), changing(HostCallback::callback);
    const Rendered unity = render(reference, Entry::processReplacing, [](AllpassEffect&) {});
    int block = 0;
    const Rendered halved = render(changing, Entry::processReplacing, [&](AllpassEffect& e) {
        // The hook runs after its block, so the third call comes when frames 0 to 998 are done and
        // frame 999 is the first with the new gain.
        if (++block == 3)
            e.setParameter(0, 0.5f);
    });
    for (int i = 0; i < 6000; ++i) {
        // An exact factor from one frame to the next leaves no room for a ramp. It also requires
        // the gain to act behind the filter: ahead of it, samples held in the state would still
        // carry the old gain.
        const float factor = i < 3 * 333 ? 1.0f : 0.5f;
        ASSERT_EQ(bitsOf(halved.left[i]), bitsOf(unity.left[i] * factor)) << i;
        ASSERT_EQ(bitsOf(halved.right[i]), bitsOf(unity.right[i] * factor)) << i;
    }
}
