// Runs the shared test vector through the built module as a host does and
// checks every block's output bits and every display text against the file
// made on Linux x86-64. OMBREL_MODULE in the environment names another module
// to run it through instead, for example an installed one.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdlib>
#include <string>
#include <vector>

#include "ModuleLoader.h"
#include "SharedVector.h"
#include "TestHost.h"
#include "vst2/EffectRecord.h"
#include "vst2/Opcodes.h"

using namespace ombrel::vst2;

using ombrel::test::SharedVector;

namespace {

std::string modulePath()
{
    const char* other = std::getenv("OMBREL_MODULE");
    return other && *other ? other : OMBREL_MODULE_PATH;
}

class SharedVectorRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ombrel::test::readSharedVector(OMBREL_SHARED_VECTOR, vector)) << OMBREL_SHARED_VECTOR;
        module = ombrel::test::loadModule(modulePath().c_str());
        ASSERT_NE(module, nullptr) << modulePath() << ": " << ombrel::test::loadError();
        auto* pluginMain = reinterpret_cast<AEffect* (*)(audioMasterCallback)>(
            ombrel::test::findSymbol(module, "main"));
        ASSERT_NE(pluginMain, nullptr);
        effect = pluginMain(ombrel::test::TestHost::callback);
        ASSERT_NE(effect, nullptr);
    }
    void TearDown() override
    {
        if (effect)
            effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
        if (module)
            ombrel::test::unloadModule(module);
    }

    SharedVector vector;
    void* module = nullptr;
    AEffect* effect = nullptr;
};

}  // namespace

TEST_F(SharedVectorRun, EveryBlockGivesTheRecordedBits)
{
    std::vector<float> left = ombrel::test::sharedVectorInput(vector.seed, 0, vector.frames);
    std::vector<float> right = ombrel::test::sharedVectorInput(vector.seed, 1, vector.frames);
    std::vector<float> outLeft(left.size()), outRight(right.size());
    std::int32_t position = 0;
    int mismatches = 0;
    for (std::size_t b = 0; b < vector.blocks.size(); ++b) {
        const SharedVector::Block& block = vector.blocks[b];
        ASSERT_LE(position + block.frames, vector.frames);
        effect->setParameter(effect, 0, ombrel::test::floatFromBits(block.gainBits));
        float* inputs[] = {left.data() + position, right.data() + position};
        float* outputs[] = {outLeft.data() + position, outRight.data() + position};
        effect->processReplacing(effect, inputs, outputs, block.frames);
        const std::uint64_t hash = ombrel::test::outputHash(outputs[0], outputs[1], block.frames);
        if (hash != block.outputHash && ++mismatches <= 5)
            ADD_FAILURE() << "block " << b << " at frame " << position << " (" << block.frames
                          << " frames, gain bits " << std::hex << block.gainBits << "): hash " << hash
                          << ", recorded " << block.outputHash;
        position += block.frames;
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(position, vector.frames);
}

TEST_F(SharedVectorRun, EveryDisplayTextIsTheRecordedOne)
{
    ASSERT_FALSE(vector.displays.empty());
    for (const SharedVector::Display& display : vector.displays) {
        effect->setParameter(effect, 0, ombrel::test::floatFromBits(display.levelBits));
        char text[64] = {};
        effect->dispatcher(effect, effGetParamDisplay, 0, 0, text, 0.0f);
        EXPECT_EQ(std::string(text), display.text) << "level bits " << std::hex << display.levelBits;
    }
}
