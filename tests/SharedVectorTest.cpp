// Runs the shared test vector through the built module as a host does and
// checks every block's output bits and every display text against the file
// made on Linux x86-64. OMBREL_MODULE in the environment names another module
// to run it through instead, for example an installed one.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "SharedVector.h"
#include "hosts/vst2/PluginInstance.h"
#include "hosts/vst2/PluginModule.h"
#include "interfaces/vst2/Opcodes.h"

using namespace ombrel::vst2;

using ombrel::hosts::vst2::PluginInstance;
using ombrel::hosts::vst2::PluginModule;
using ombrel::test::SharedVector;

namespace {

// An unset or empty OMBREL_MODULE falls back to the path fixed at build time.
std::string modulePath()
{
    const char* other = std::getenv("OMBREL_MODULE");
    return other && *other ? other : OMBREL_MODULE_PATH;
}

// Opens a new effect for each test, so neither test starts with the other's gain or filter state.
class SharedVectorRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failure here ends SetUp, and GoogleTest then skips the test body, so the empty
        // optionals are not used.
        ASSERT_TRUE(ombrel::test::readSharedVector(OMBREL_SHARED_VECTOR, vector)) << OMBREL_SHARED_VECTOR;
        module.emplace(modulePath());
        effect.emplace(*module);
    }
    SharedVector vector;
    std::optional<PluginModule> module;
    std::optional<PluginInstance> effect;  // closed before the module goes
};

}  // namespace

// One effect runs all the blocks in file order, since each block starts from the filter state the
// last one left.
TEST_F(SharedVectorRun, EveryBlockGivesTheRecordedBits)
{
    std::vector<float> left = ombrel::test::sharedVectorInput(vector.seed, 0, vector.frames);
    std::vector<float> right = ombrel::test::sharedVectorInput(vector.seed, 1, vector.frames);
    std::vector<float> outLeft(left.size()), outRight(right.size());
    std::int32_t position = 0;
    int mismatches = 0;
    for (std::size_t b = 0; b < vector.blocks.size(); ++b) {
        const SharedVector::Block& block = vector.blocks[b];
        // Keeps the pointers below inside the buffers. A block of zero frames is allowed, and its
        // hash is the unchanged start value of outputHash.
        ASSERT_LE(position + block.frames, vector.frames);
        effect->setParameter(0, ombrel::test::floatFromBits(block.gainBits));
        float* inputs[] = {left.data() + position, right.data() + position};
        float* outputs[] = {outLeft.data() + position, outRight.data() + position};
        effect->process(inputs, outputs, block.frames);
        const std::uint64_t hash = ombrel::test::outputHash(outputs[0], outputs[1], block.frames);
        // Every mismatch is counted but only the first five are printed, as one wrong state can
        // spoil the blocks after it.
        if (hash != block.outputHash && ++mismatches <= 5)
            ADD_FAILURE() << "block " << b << " at frame " << position << " (" << block.frames
                          << " frames, gain bits " << std::hex << block.gainBits << "): hash " << hash
                          << ", recorded " << block.outputHash;
        position += block.frames;
    }
    EXPECT_EQ(mismatches, 0);
    // The blocks must add up to the whole input, so a schedule that stops early fails too.
    EXPECT_EQ(position, vector.frames);
}

TEST_F(SharedVectorRun, EveryDisplayTextIsTheRecordedOne)
{
    // The reader accepts a file with no display lines, and the loop would then pass without
    // checking anything.
    ASSERT_FALSE(vector.displays.empty());
    for (const SharedVector::Display& display : vector.displays) {
        effect->setParameter(0, ombrel::test::floatFromBits(display.levelBits));
        EXPECT_EQ(effect->text(effGetParamDisplay), display.text)
            << "level bits " << std::hex << display.levelBits;
    }
}
