// Renders a stereo float WAV through a VST 2 module driven directly, the
// way a host does: dlopen, `main`, then only the record.
//
//   ombrel_direct_render MODULE.so IN.wav OUT.wav GAIN BLOCK
//
// Sets parameter 0 to GAIN and processes in blocks of BLOCK frames (the
// last one may be short). OUT has IN's length, rate and float format.

#include <dlfcn.h>
#include <sndfile.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "vst2/EffectRecord.h"
#include "vst2/Opcodes.h"

namespace {

// The callback the module gets from this host: audioMasterVersion is answered with 2400 and every
// other opcode with 0, so the module must manage without further host services.
std::intptr_t answerVersionOnly(AEffect*, std::int32_t opcode, std::int32_t, std::intptr_t, void*, float)
{
    return opcode == audioMasterVersion ? 2400 : 0;
}

// Prints `what` and `detail` with nothing between them, so each `what` ends in its own space. It
// returns 1 so that main can report and exit in one statement.
int fail(const char* what, const char* detail)
{
    std::fprintf(stderr, "ombrel_direct_render: %s%s\n", what, detail);
    return 1;
}

// Index is fixed at 0 and the pointer at null, so this suits only opcodes that read neither. An
// integer argument goes in `value`, a float one in `opt`.
std::intptr_t dispatch(AEffect* effect, std::int32_t opcode, std::intptr_t value = 0, float opt = 0.0f)
{
    return effect->dispatcher(effect, opcode, 0, value, nullptr, opt);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 6) {
        std::fprintf(stderr, "usage: ombrel_direct_render MODULE.so IN.wav OUT.wav GAIN BLOCK\n");
        return 2;
    }
    const float gain = std::strtof(argv[4], nullptr);
    const int block = std::atoi(argv[5]);
    // atoi gives 0 for text without a leading number, which is refused here too; a block of 0
    // would keep the render loop from advancing.
    if (block < 1)
        return fail("BLOCK must be a positive number of frames, got ", argv[5]);

    SF_INFO info{};
    SNDFILE* in = sf_open(argv[2], SFM_READ, &info);
    if (!in)
        return fail("cannot read ", argv[2]);
    if (info.channels != 2 || (info.format & SF_FORMAT_SUBMASK) != SF_FORMAT_FLOAT)
        return fail("the input must be a stereo 32-bit float file: ", argv[2]);
    // Frame i sits at 2i and 2i + 1. The buffer first holds the input and is then overwritten with
    // the output.
    std::vector<float> interleaved(static_cast<std::size_t>(2 * info.frames));
    const bool complete = sf_readf_float(in, interleaved.data(), info.frames) == info.frames;
    sf_close(in);
    if (!complete)
        return fail("short read from ", argv[2]);

    // RTLD_NOW makes an unresolved symbol fail here rather than in the middle of the render.
    void* module = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!module)
        return fail("cannot load the module: ", dlerror());
    auto pluginMain = reinterpret_cast<AEffect* (*)(audioMasterCallback)>(dlsym(module, "main"));
    if (!pluginMain)
        return fail("the module exports no main: ", argv[1]);
    AEffect* effect = pluginMain(answerVersionOnly);
    // The null test must come first, as the others read the record. The render loop passes two
    // pointers each way and calls processReplacing, hence the channel and flag tests.
    if (!effect || effect->magic != kEffectMagic || effect->numInputs != 2 || effect->numOutputs != 2 ||
        !(effect->flags & effFlagsCanReplacing))
        return fail("the module gave no stereo replacing effect: ", argv[1]);

    // Rate and block size are set before effMainsChanged switches the effect on, and the gain
    // before the first block, so it is in place for the whole file.
    dispatch(effect, effOpen);
    dispatch(effect, effSetSampleRate, 0, static_cast<float>(info.samplerate));
    dispatch(effect, effSetBlockSize, block);
    dispatch(effect, effMainsChanged, 1);
    dispatch(effect, effStartProcess);
    effect->setParameter(effect, 0, gain);

    std::vector<float> left(block), right(block), outLeft(block), outRight(block);
    float* inputs[] = {left.data(), right.data()};
    float* outputs[] = {outLeft.data(), outRight.data()};
    // With 1000 frames and a BLOCK of 300, the starts are 0, 300, 600 and 900, and the last block
    // has 100 frames. `frames` never exceeds the announced block size, which is also the buffers'
    // length.
    for (sf_count_t start = 0; start < info.frames; start += block) {
        const int frames = static_cast<int>(std::min<sf_count_t>(block, info.frames - start));
        for (int i = 0; i < frames; ++i) {
            left[i] = interleaved[2 * (start + i)];
            right[i] = interleaved[2 * (start + i) + 1];
        }
        effect->processReplacing(effect, inputs, outputs, frames);
        for (int i = 0; i < frames; ++i) {
            // This block's input was already copied to `left` and `right`, and later blocks lie
            // further on, so no unread input is lost.
            interleaved[2 * (start + i)] = outLeft[i];
            interleaved[2 * (start + i) + 1] = outRight[i];
        }
    }

    // Shutdown mirrors the start. dlclose comes last because the effect's code lives in the
    // module.
    dispatch(effect, effStopProcess);
    dispatch(effect, effMainsChanged, 0);
    dispatch(effect, effClose);
    dlclose(module);

    const sf_count_t totalFrames = info.frames;  // opening for writing clears info.frames
    // `info` still holds the input's rate, channels and format, which the output takes over.
    SNDFILE* out = sf_open(argv[3], SFM_WRITE, &info);
    if (!out)
        return fail("cannot write ", argv[3]);
    const bool written = sf_writef_float(out, interleaved.data(), totalFrames) == totalFrames;
    sf_close(out);
    return written ? 0 : fail("short write to ", argv[3]);
}
