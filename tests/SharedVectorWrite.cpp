// Writes the shared test vector to standard output: run on Linux x86-64
// whenever the schedule or the table of gains changes, and commit the result
// as tests/data/shared-vector.txt.
#include <cstdio>
#include <vector>

#include "SharedVector.h"
#include "formats/vst2/AllpassEffect.h"
#include "hosts/vst2/HostCallback.h"
#include "interfaces/vst2/Opcodes.h"

using namespace ombrel::vst2;

using ombrel::test::SharedVector;

namespace {

constexpr std::uint64_t kSeed = 20261222;
constexpr std::int32_t kFrames = 3 * 44100;

// Block lengths and the gain set before each block, taken in turn.
constexpr std::int32_t kBlockLengths[] = {512, 1, 7, 4096, 0, 333, 64, 1000, 2048, 256, 8192, 3};
constexpr std::uint32_t kGains[] = {
    0x3F800000,  // 1.0
    0x3F000000,  // 0.5
    0x00000000,  // 0.0
    0xBF000000,  // -0.5
    0x3FC00000,  // 1.5
    0x3F3504F3,  // 0.70710677
    0x0000B2A1,  // a float subnormal
    0x80000000,  // -0.0
    0x40000000,  // 2.0: the loud input overflows to infinities
    0x3E800000,  // 0.25
    0xBF800000,  // -1.0
    0x7FC00000,  // a quiet NaN
};

// Levels for the display table: the edges of the text layout, and levels
// whose text the C libraries' log10 would change.
constexpr std::uint32_t kDisplayLevels[] = {
    0x3F800000, 0x3F000000, 0x3DCCCCCD, 0x3F7FFFFF, 0x00000001, 0x7F7FFFFF, 0x3FC00000,
    0x40000000, 0x41200000, 0x3A83126F, 0x358637BD, 0x00000000, 0x80000000, 0xBF000000,
    0xFF800000, 0x7F800000, 0x7FC00000, 0x3F3504F3, 0x0000B2A1, 0x00800000, 0x501502F9,
    // The only three float levels whose text a log10 one ulp off would change.
    0x427A28E9, 0x610567E4, 0x62A6C1DD,
};

}  // namespace

int main()
{
    SharedVector vector;
    vector.seed = kSeed;
    vector.frames = kFrames;
    std::vector<float> left = ombrel::test::sharedVectorInput(kSeed, 0, kFrames);
    std::vector<float> right = ombrel::test::sharedVectorInput(kSeed, 1, kFrames);
    std::vector<float> outLeft(kFrames), outRight(kFrames);

    ombrel::vst2::AllpassEffect effect(ombrel::hosts::vst2::HostCallback::callback);
    std::size_t block = 0;
    for (std::int32_t position = 0; position < kFrames; ++block) {
        const std::int32_t frames = std::min(kBlockLengths[block % std::size(kBlockLengths)], kFrames - position);
        const std::uint32_t gain = kGains[block % std::size(kGains)];
        effect.setParameter(0, ombrel::test::floatFromBits(gain));
        float* inputs[] = {left.data() + position, right.data() + position};
        float* outputs[] = {outLeft.data() + position, outRight.data() + position};
        effect.processReplacing(inputs, outputs, frames);
        vector.blocks.push_back({frames, gain, ombrel::test::outputHash(outputs[0], outputs[1], frames)});
        position += frames;
    }
    for (std::uint32_t level : kDisplayLevels) {
        effect.setParameter(0, ombrel::test::floatFromBits(level));
        char text[64] = {};
        effect.dispatcher(effGetParamDisplay, 0, 0, text, 0.0f);
        vector.displays.push_back({level, text});
    }
    ombrel::test::writeSharedVector(stdout, vector);
    return 0;
}
