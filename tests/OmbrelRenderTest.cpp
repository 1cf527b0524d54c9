// `ombrel render`, run as a user runs it, against the module driven directly.
#include <gtest/gtest.h>

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "hosts/vst2/PluginInstance.h"
#include "hosts/vst2/PluginModule.h"
#include "tests/SignalFixtures.h"
#include "tests/ToolHarness.h"

namespace ombrel::test {
namespace {

constexpr int kRate = 44100;
// Chosen against the block sizes below: 7 leaves a last block of 1 frame, 512 one of 368, 4096 one
// of 1904, and 100000 is larger than the whole input.
constexpr std::size_t kFrames = 6000;
// Float files carry samples back bit for bit, values beyond full scale included, so comparisons by
// bits are possible.
constexpr int kFloatWav = SF_FORMAT_WAV | SF_FORMAT_FLOAT;

// Interleaved stereo, frame i at samples 2i and 2i + 1. The two channels come from different
// second arguments to testSignal, so swapped or merged channels would show. Only the left one is
// clamped. The failure test calls this twice and expects equal samples, so it must stay
// deterministic.
Sound stereoSound(std::size_t frames)
{
    const std::vector<float> left = testSignal(frames, 1), right = testSignal(frames, 2);
    Sound sound{2, kRate, kFloatWav, {}};
    for (std::size_t i = 0; i < frames; ++i) {
        // Keep the loud and tiny values but within what a file holds sensibly.
        sound.samples.push_back(std::max(-4.0f, std::min(left[i], 4.0f)));
        sound.samples.push_back(right[i]);
    }
    return sound;
}

// What the module gives for these channels at this gain, in one block.
std::pair<std::vector<float>, std::vector<float>> direct(std::vector<float> left,
                                                         std::vector<float> right, float gain)
{
    // Each call loads the module and makes an instance of its own, so no filter state carries over
    // from an earlier call. The instance is declared second and so destroyed first, while its
    // module is still there.
    const hosts::vst2::PluginModule module(OMBREL_MODULE_PATH);
    hosts::vst2::PluginInstance instance(module);
    // Parameter 0 is the one the command line calls Gain. It has to be set before process, since
    // the whole signal goes through in that one call.
    instance.setParameter(0, gain);
    // The same buffers serve as input and output, so the module works in place. The vectors are
    // this function's own copies, and the caller's stay as they were. No sample rate is passed, so
    // the comparisons with 48 and 192 kHz files count on the response not depending on it.
    float* buffers[] = {left.data(), right.data()};
    instance.process(buffers, buffers, static_cast<std::int32_t>(left.size()));
    return {left, right};
}

// Compares bit patterns, not values: +0.0 and -0.0 count as different, and two NaNs with the same
// bits as equal, which == would have the other way round.
void expectSameBits(const std::vector<float>& actual, const std::vector<float>& expected)
{
    // A failed ASSERT returns from this helper only, and the calling test goes on. It keeps the
    // loop below from indexing past a shorter vector.
    ASSERT_EQ(actual.size(), expected.size());
    // Counting gives one failure with the number of wrong samples instead of thousands of lines.
    std::size_t differing = 0;
    for (std::size_t i = 0; i < actual.size(); ++i)
        differing += bitsOf(actual[i]) != bitsOf(expected[i]);
    EXPECT_EQ(differing, 0u);
}

// GoogleTest builds a new fixture object for each test, so every test starts with a folder object
// of its own and file names may repeat between tests.
class Render : public ::testing::Test {
protected:
    ScratchFolder folder;
};

TEST_F(Render, GivesTheModulesOwnSamplesWhateverTheBlockSize)
{
    const Sound input = stereoSound(kFrames);
    writeSound(folder / "in.wav", input);
    // The reference takes all 6000 frames in one block. Equality for block sizes down to 1
    // therefore shows that the module's state is carried across block edges unchanged.
    const auto [left, right] = direct(input.channel(0), input.channel(1), 0.5f);
    for (const char* block : {"1", "7", "512", "4096", "100000"}) {
        SCOPED_TRACE(block);
        // OUT has the same name in every round, so from the second round on the tool also has to
        // replace an existing file.
        const ToolRun run = runOmbrel({"render", folder / "in.wav", folder / "out.wav", "--param",
                                       "Gain=0.5", "--block", block});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        const Sound output = readSound(folder / "out.wav");
        EXPECT_EQ(output.channels, 2);
        EXPECT_EQ(output.sampleRate, kRate);
        EXPECT_EQ(output.format, kFloatWav);
        expectSameBits(output.channel(0), left);
        expectSameBits(output.channel(1), right);
    }
}

TEST_F(Render, MonoFeedsBothInputsAndWritesOneChannelAtTheFilesRate)
{
    Sound input{1, 48000, kFloatWav, testSignal(kFrames, 3)};
    writeSound(folder / "mono.wav", input);
    // The parameter is given by index here, "0=1", where the test above uses its name. The
    // reference gets the same channel twice, and only its left output is compared with the single
    // channel written.
    const ToolRun run =
        runOmbrel({"render", folder / "mono.wav", folder / "out.wav", "--param", "0=1"});
    ASSERT_EQ(run.status, 0) << run.err;
    const Sound output = readSound(folder / "out.wav");
    EXPECT_EQ(output.channels, 1);
    EXPECT_EQ(output.sampleRate, 48000);
    expectSameBits(output.samples, direct(input.samples, input.samples, 1.0f).first);
}

TEST_F(Render, TailRingsOutThroughSilence)
{
    // 100 frames in blocks of 64 leave a second block of 36, so the input ends in the middle of a
    // block before the tail starts.
    std::vector<float> impulse(100, 0.0f);
    impulse[0] = 1.0f;
    writeSound(folder / "click.wav", {1, kRate, kFloatWav, impulse});
    const ToolRun run = runOmbrel({"render", folder / "click.wav", folder / "out.wav", "--tail",
                                   "0.5", "--block", "64", "--quiet"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    // The reference gets the tail as plain zeros after the input: 100 + 22050 = 22150 frames. The
    // command line sets no gain, so equality with the reference at 1.0 also fixes the default.
    impulse.resize(100 + kRate / 2, 0.0f);
    const Sound output = readSound(folder / "out.wav");
    expectSameBits(output.samples, direct(impulse, impulse, 1.0f).first);
    // The tail decays through the subnormal range, and the tool, like the
    // VST 2 edition, writes those floats as defined.
    EXPECT_GT(std::count_if(output.samples.begin(), output.samples.end(), isSubnormal), 100);
}

// Every output but floating point loses what is beyond full scale: the tool
// saturates it (where libsndfile would wrap it round, too), or a decoder of a
// lossy file clips it, and says so on standard error, quiet or not.
TEST_F(Render, OutputKeepsTheInputFormatOrTheOneAskedForAndReportsClipping)
{
    // The input stays within ±0.99, so a 16 bit file holds it without clipping; whatever goes
    // beyond full scale comes from the module.
    Sound loud{2, kRate, SF_FORMAT_WAV | SF_FORMAT_PCM_16, {}};
    for (int i = 0; i < 4000; ++i) {
        // 50 frames at -0.99, then 50 at +0.99: a period of 100 frames, or 441 Hz, repeated 40
        // times.
        const float square = (i / 50) % 2 ? 0.99f : -0.99f;  // edges overshoot through the phase
        loud.samples.insert(loud.samples.end(), {square, 0.25f * square});
    }
    writeSound(folder / "loud.wav", loud);
    loud.format = SF_FORMAT_WAV | SF_FORMAT_ULAW;
    writeSound(folder / "loud-ulaw.wav", loud);

    const struct {
        std::string input;
        std::vector<std::string> extra;
        std::string name;
        int format;
        const char* clipping;  // how the warning goes on, or nullptr for none
    } cases[] = {
        {"loud.wav", {}, "same.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, "clipped in"},
        {"loud.wav", {"--quiet"}, "quiet.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, "clipped in"},
        {"loud.wav", {"--format", "pcm24"}, "deep.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24,
         "clipped in"},
        {"loud-ulaw.wav", {}, "ulaw.wav", SF_FORMAT_WAV | SF_FORMAT_ULAW, "clipped in"},
        {"loud.wav", {}, "lossy.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, "will clip when"},
        {"loud.wav", {}, "lossy.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, "will clip when"},
        {"loud.wav", {"--format", "float"}, "float.aiff", SF_FORMAT_AIFF | SF_FORMAT_FLOAT,
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Reads the file back instead of using `loud`, because 16 bit and u-law storage have
        // rounded the samples and the tool sees the rounded ones.
        const Sound read = readSound(folder / c.input);
        const auto [left, right] = direct(read.channel(0), read.channel(1), 1.0f);
        // Counts samples, not frames: a frame with both channels beyond full scale counts twice.
        // Exactly ±1.0 is not beyond.
        std::size_t beyond = 0;
        float peak = 0.0f;
        for (const std::vector<float>* channel : {&left, &right})
            for (float x : *channel)
                if (x > 1.0f || x < -1.0f) {
                    ++beyond;
                    peak = std::max(peak, std::fabs(x));
                }
        // Without any overshoot the case would test nothing. It also guarantees a peak above 1, so
        // the logarithm below is positive and the fixed "+" in the message fits.
        ASSERT_GT(beyond, 0u);

        std::vector<std::string> words = {"render", folder / c.input, folder / c.name};
        words.insert(words.end(), c.extra.begin(), c.extra.end());
        const ToolRun run = runOmbrel(words);
        ASSERT_EQ(run.status, 0) << run.err;
        const Sound output = readSound(folder / c.name);
        EXPECT_EQ(output.format, c.format);
        // The warning belongs to standard error; standard output must not mention clipping at all.
        EXPECT_EQ(run.out.find("clip"), std::string::npos) << run.out;
        // The null check comes first because a std::string must not be built from a null pointer.
        const bool lossy = c.clipping && std::string(c.clipping) == "will clip when";
        if (!c.clipping) {
            EXPECT_EQ(run.err, "");
        } else {
            char decibels[32];
            // Decibels rounded up to hundredths, so that lowering the gain by the printed amount
            // is enough. A peak of 1.2 is 1.5836 dB and prints 1.59; rounding to 1.58 would leave
            // it just above full scale.
            std::snprintf(decibels, sizeof decibels, "%.2f",
                          std::ceil(2000.0 * std::log10(peak)) / 100.0);
            // The whole text is compared, so any extra line on standard error fails too. The
            // advice differs: for a lossy file the clipping happens on decoding, so the message
            // points to another file type.
            EXPECT_EQ(run.err, "ombrel render: warning: " + std::to_string(beyond) +
                                   " samples beyond full scale (peak +" + decibels + " dBFS) " +
                                   c.clipping + " " + (folder / c.name).string() +
                                   (lossy ? " is decoded; a float file (.wav with --format float)"
                                          : "; --format float") +
                                   ", or a gain " + decibels + " dB lower, avoids it\n");
        }
        // A lossy codec does not give the samples back, so only the format and the message are
        // checked for it.
        if (lossy)
            continue;
        const std::vector<float> written = output.channel(0);
        ASSERT_EQ(written.size(), left.size());
        // u-law steps are widest near full scale, about 0.03, and its largest value lies some 0.02
        // below 1.0, hence the wide tolerance. A 16 bit step is about 0.00003, well inside 1e-4.
        const float step = c.format == (SF_FORMAT_WAV | SF_FORMAT_ULAW) ? 0.05f : 1e-4f;
        for (std::size_t i = 0; i < left.size(); ++i) {
            // Clipped outputs must hold the saturated value. A sample that wrapped round would
            // land near the opposite end of the range, far outside either tolerance. The float
            // output must keep the overshoot bit for bit.
            if (c.clipping)
                ASSERT_NEAR(written[i], std::max(-1.0f, std::min(left[i], 1.0f)), step) << i;
            else
                ASSERT_EQ(bitsOf(written[i]), bitsOf(left[i])) << i;
        }
    }
}

// An input's samples that the output's container cannot hold (MP3 in WAV,
// u-law in FLAC) give the first it holds of float, pcm24 and pcm16, or the
// container's own (A-law for WVE), and one line says so, but with --quiet
// or --format, or for a lossy output, whose name says its samples.
TEST_F(Render, SamplesTheContainerCannotHoldFallBackAndSaySo)
{
    const std::vector<float> tone = testSignal(4410, 9);
    std::vector<float> quiet(tone.size());
    // Clamping first and then scaling keeps every sample within ±0.25. That leaves headroom for
    // the module and the codecs, so no clipping warning mixes with the one line this test expects.
    std::transform(tone.begin(), tone.end(), quiet.begin(),
                   [](float x) { return 0.25f * std::clamp(x, -1.0f, 1.0f); });
    writeSound(folder / "in.mp3", {1, kRate, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, quiet});
    writeSound(folder / "in.au", {1, kRate, SF_FORMAT_AU | SF_FORMAT_ULAW, quiet});
    writeSound(folder / "in.wav", {1, kRate, kFloatWav, quiet});
    // The fallback for MP3 is only tested if the fixture really reads back as MPEG Layer III.
    ASSERT_EQ(readSound(folder / "in.mp3").format, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III);
    const struct {
        // The first two words are IN and OUT, relative to the folder; the rest are options passed
        // on unchanged. Each list needs at least two words for the begin() + 2 below.
        std::vector<std::string> words;
        int format;
        std::string says;  // after "ombrel render: OUT is "
    } cases[] = {
        {{"in.mp3", "out.wav"}, kFloatWav,
         "32 bit float: WAV (Microsoft) cannot hold the input's MPEG Layer III"},
        {{"in.au", "out.flac"}, SF_FORMAT_FLAC | SF_FORMAT_PCM_24,
         "Signed 24 bit PCM: FLAC (Free Lossless Audio Codec) cannot hold the input's U-Law"},
        {{"in.wav", "out.wve"}, SF_FORMAT_WVE | SF_FORMAT_ALAW,
         "A-Law: WVE (Psion Series 3) cannot hold the input's 32 bit float"},
        {{"in.mp3", "quiet.wav", "--quiet"}, kFloatWav, ""},
        {{"in.mp3", "asked.wav", "--format", "pcm16"}, SF_FORMAT_WAV | SF_FORMAT_PCM_16, ""},
        {{"in.au", "out.ogg"}, SF_FORMAT_OGG | SF_FORMAT_VORBIS, ""},
        {{"in.au", "out.au"}, SF_FORMAT_AU | SF_FORMAT_ULAW, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words[1]);
        std::vector<std::string> words = {"render", folder / c.words[0], folder / c.words[1]};
        words.insert(words.end(), c.words.begin() + 2, c.words.end());
        const ToolRun run = runOmbrel(words);
        ASSERT_EQ(run.status, 0) << run.err;
        // An empty `says` means standard error must be empty; otherwise it must hold exactly this
        // one line.
        EXPECT_EQ(run.err, c.says.empty() ? "" : "ombrel render: " + (folder / c.words[1]).string() +
                                                     " is " + c.says + "\n");
        const Sound output = readSound(folder / c.words[1]);
        EXPECT_EQ(output.format, c.format);
        // Holds for the MP3 input and the Vorbis output too: padding added by a codec must not
        // change the 4410 frames.
        EXPECT_EQ(output.frames(), tone.size());
    }
}

// Material for the pinned renders, made by its own generator so that it never
// changes with the C++ library: noise, full-scale and beyond, tiny and
// subnormal values, then silence of both signs.
std::vector<float> pinnedMaterial(std::size_t frames, std::uint32_t seed)
{
    std::vector<float> signal(frames, 0.0f);
    // State of a 32 bit xorshift generator. The seed must not be 0: shifts and exclusive ors of
    // zero stay zero, and the noise would be a constant -1.
    std::uint32_t state = seed;
    for (std::size_t i = 0; i < frames; ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // The top 24 bits fit a float exactly, so this gives the same bits everywhere, in the
        // range from -1 up to but not including 1. For example, 12582912 / 8388608 - 1 = 0.5.
        const float noise = static_cast<float>(state >> 8) / 8388608.0f - 1.0f;
        // Eight parts: noise thrice, then loud, subnormal, +0.0, -0.0, quiet.
        static constexpr float kScale[8] = {1.0f, 1.0f, 1.0f, 1.5f, 1.0e-40f, 0.0f, -0.0f, 0.25f};
        // Integer division picks the part: with 100000 frames, frame 37500 gives 300000 / 100000 =
        // 3, the loud one. As i is below frames, the index never exceeds 7.
        const float scale = kScale[8 * i / frames];
        // The comparison is true for -0.0 as well. Storing the scale itself keeps its sign over
        // the whole part, while a product with noise would mix the signs of zero.
        signal[i] = scale == 0.0f ? scale : scale * noise;
    }
    return signal;
}

// The pinned numbers depend on the order in which values are mixed, on the header fields as well
// as the samples, so any change here invalidates all of them.
std::uint64_t hashOf(const Sound& sound)
{
    std::uint64_t hash = 14695981039346656037ull;  // 64-bit FNV-1a over 32-bit words
    const auto mix = [&hash](std::uint32_t word) {
        // Takes the low byte first by shifting, so the hash does not depend on the byte order of
        // the machine.
        for (int byte = 0; byte < 4; ++byte) {
            hash ^= (word >> (8 * byte)) & 0xFF;
            hash *= 1099511628211ull;
        }
    };
    mix(static_cast<std::uint32_t>(sound.channels));
    mix(static_cast<std::uint32_t>(sound.sampleRate));
    mix(static_cast<std::uint32_t>(sound.format));
    for (float x : sound.samples)
        mix(bitsOf(x));
    return hash;
}

// Renders pinned by the hash of their output samples, taken when the tool
// still read and wrote one block at a time: blocks that do and do not line up
// with the reads, the end of the input and the start of the tail.
TEST_F(Render, GivesThePinnedBitsForEveryFileAndBlock)
{
    // 197842 frames: three runs of 65536 and a rest of 1234, so that neither 65536 nor the other
    // block sizes divide the input evenly, except 1.
    constexpr std::size_t kLong = 3 * 65536 + 1234;
    Sound stereo{2, kRate, kFloatWav, {}};
    const std::vector<float> left = pinnedMaterial(kLong, 1), right = pinnedMaterial(kLong, 2);
    for (std::size_t i = 0; i < kLong; ++i)
        stereo.samples.insert(stereo.samples.end(), {left[i], right[i]});
    writeSound(folder / "stereo.wav", stereo);
    writeSound(folder / "mono.wav", {1, 48000, kFloatWav, pinnedMaterial(100000, 3)});
    // The loud part of the material reaches ±1.5, which 16 bits cannot hold, so it is saturated
    // here before it is written.
    Sound pcm16 = stereo;
    pcm16.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    for (float& x : pcm16.samples)
        x = std::max(-1.0f, std::min(x, 1.0f));
    writeSound(folder / "pcm16.wav", pcm16);

    const struct {
        std::vector<std::string> words;
        // The same hash for the default block, 1 and 1048576 is intended: block size must not
        // change a bit. A tail, a gain or a sample format does change it.
        std::uint64_t hash;
    } cases[] = {
        {{"stereo.wav", "out.wav"}, 0xf5d8168f1276ebda},
        {{"stereo.wav", "out.wav", "--block", "1"}, 0xf5d8168f1276ebda},
        {{"stereo.wav", "out.wav", "--block", "1000", "--tail", "0.3"}, 0xd0b37243d58fc0e5},
        {{"stereo.wav", "out.wav", "--block", "65536", "--param", "Gain=0.5"}, 0x3d35f19f28a55c20},
        {{"stereo.wav", "out.wav", "--block", "100000", "--tail", "2"}, 0xefe338aeeb53f1a5},
        {{"stereo.wav", "out.wav", "--block", "1048576"}, 0xf5d8168f1276ebda},
        {{"mono.wav", "out.wav", "--block", "777", "--tail", "1"}, 0xcaeff8e1ac502de8},
        {{"stereo.wav", "out.wav", "--format", "pcm16", "--block", "300"}, 0xcb00fd0debeb5eb1},
        {{"pcm16.wav", "out.wav"}, 0xc9984bd3bed6dcec},
        {{"pcm16.wav", "out.flac", "--format", "pcm24", "--block", "4096"}, 0x88bf69c10763c985},
        {{"mono.wav", "out.aiff", "--param", "Gain=0.25", "--block", "64"}, 0xc910a73659c766eb},
    };
    for (const auto& c : cases) {
        std::vector<std::string> words = {"render", folder / c.words[0], folder / c.words[1],
                                          "--quiet"};
        words.insert(words.end(), c.words.begin() + 2, c.words.end());
        const ToolRun run = runOmbrel(words);
        ASSERT_EQ(run.status, 0) << run.err;
        const Sound output = readSound(folder / c.words[1]);
        // On a mismatch the message shows the hash obtained, in the notation of the table, and the
        // words of the case.
        EXPECT_EQ(hashOf(output), c.hash) << std::hex << "0x" << hashOf(output) << std::dec
                                          << " for " << ::testing::PrintToString(c.words);
    }
}

std::string fake(const std::string& name)
{
    return std::string(OMBREL_FAKE_MODULE_DIR) + "/Fake" + name + ".so";
}

// Each failure is one line on standard error, a non-zero exit and no file
// left behind: neither OUT nor a temporary one.
TEST_F(Render, EveryFailureIsOneLineAndLeavesNoFile)
{
    writeSound(folder / "in.wav", stereoSound(2000));
    // Sample counts are not frames: 300 samples over 3 channels make 100 frames.
    writeSound(folder / "three.wav", {3, kRate, kFloatWav, std::vector<float>(300, 0.1f)});
    writeSound(folder / "empty.wav", {2, kRate, kFloatWav, {}});
    // 200 frames at 192 kHz. With a tail of 2800 s, or 537600000 frames, this gives the 537600200
    // in the message expected below.
    writeSound(folder / "fast.wav", {2, 192000, kFloatWav, std::vector<float>(400, 0.1f)});
    {
        // The stream is a temporary, closed at the end of the statement, so the text is on disk
        // before the tool runs. The file serves as a bad sound file and as a bad module.
        std::ofstream(folder / "text.wav") << "not a sound file\n";
    }
    const std::string in = folder / "in.wav", out = folder / "out.wav";
    // Two cases rest on rounding. A gain of -900 dB is 1e-45, whose nearest float is the smallest
    // subnormal, 1.4013e-45, or -897.069 dB. A tail of 0.00001 s at 44100 Hz is 0.44 of a frame,
    // so the empty input still gives nothing to render.
    const struct {
        std::vector<std::string> words;
        std::string says;
    } cases[] = {
        {{"render", folder / "missing.wav", out}, "No such file"},
        {{"render", folder / "text.wav", out}, "cannot read"},
        {{"render", in, out, "--plugin", folder / "text.wav"}, "cannot load module"},
        {{"render", in, out, "--plugin", folder / "absent.so"}, "cannot load module"},
        {{"render", in, out, "--plugin", fake("NoEntry")}, "has no entry"},
        {{"render", in, out, "--plugin", fake("NoRecord")}, "answered no plug-in record"},
        {{"render", in, out, "--plugin", fake("WrongMagic")}, "wrong magic 0x50747356"},
        {{"render", in, out, "--param", "Volume=0.5"}, "no parameter 'Volume'"},
        {{"render", in, out, "--param", "1=0.5"}, "no parameter '1'"},
        {{"render", in, out, "--param", "Gain=loud"}, "'loud' is not a number"},
        {{"render", in, out, "--param", "Gain=nan"}, "'nan' is not a number"},
        {{"render", in, out, "--param", "Gain=1.5"}, "outside the parameter range"},
        {{"render", in, out, "--param", "Gain"}, "is not NAME=VALUE"},
        {{"render", in, out, "--param", "Gain=3dB"}, "3dB is above 0 dB"},
        {{"render", in, out, "--param", "Gain=loud dB"}, "'loud dB' is not a number of dB"},
        {{"render", in, out, "--param", "Gain=+oo dB"}, "'+oo dB' is not a number of dB"},
        {{"render", in, out, "--param", "Gain=-900dB"},
         "Gain = 1.4013e-45 as '-897.069', not as -900dB"},
        {{"render", in, folder / "out.flac", "--format", "float"}, "cannot write float"},
        {{"render", in, folder / "out.xyz"}, "cannot write .xyz"},
        {{"render", in, folder / "out.opus"},
         "Opus is written at 8, 12, 16, 24 and 48 kHz only, not at 44100 Hz; .ogg is Vorbis"},
        {{"render", in, folder / "out.sd2"},
         "an SD2 file keeps its header in a second file beside it, and ombrel writes a single file"},
        {{"render", in, folder / "out"}, "without an extension"},
        // Longer than the file's sizes hold: refused before the render starts.
        {{"render", folder / "fast.wav", folder / "out.aiff", "--tail", "2800"},
         "out.aiff cannot hold 537600200 frames: AIFF (Apple/SGI) holds at most 536862720 of them"},
        {{"render", in, folder / "out.voc", "--tail", "100"}, "out.voc cannot hold 4412000 frames"},
        {{"render", in, out, "--format", "pcm8"}, "not float, pcm16 or pcm24"},
        {{"render", in, out, "--block", "0"}, "--block"},
        {{"render", in, out, "--block", "1.5"}, "--block"},
        {{"render", in, out, "--tail", "-1"}, "--tail"},
        {{"render", in, out, "--tail", "soon"}, "--tail"},
        {{"render", in, out, "--loud"}, "unknown option --loud"},
        {{"render", in}, "missing operand"},
        {{"render", folder / "empty.wav", out}, "nothing to render"},
        {{"render", folder / "empty.wav", out, "--tail", "0.00001"}, "nothing to render"},
        {{"render", folder / "three.wav", out}, "3 channels but the module takes 2"},
        {{"render", in, folder / "missing-folder" / "out.wav"}, "cannot write"},
        {{"render", in, folder.path()}, "folder"},
        {{"render", in, in}, "must not be the input file"},
        {{"render", in, folder / "." / "in.wav"}, "must not be the input file"},
    };
    // Taken after all fixtures are written and before the first run. Comparing the full listing
    // after each case finds a leftover temporary file under any name, and a lost input too.
    const std::vector<std::string> before = folder.entries();
    for (const auto& c : cases) {
        const ToolRun run = runOmbrel(c.words);
        SCOPED_TRACE(c.words.back() + ": " + run.err);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        // Searching backwards from position 0 can only match at the very start, so this checks the
        // prefix.
        EXPECT_EQ(run.err.rfind("ombrel render: ", 0), 0u);
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1);
        EXPECT_NE(run.err.find(c.says), std::string::npos);
        EXPECT_EQ(folder.entries(), before);
    }
    // The listing holds names only. The cases where OUT is the input file could have overwritten
    // it under the same name, so its samples are compared as well.
    EXPECT_EQ(readSound(in).samples, stereoSound(2000).samples);
}

TEST_F(Render, ModuleKilledOrCrashingMidwayLeavesNoFile)
{
    // 200000 frames in blocks of 100 make 2000 blocks, which leaves plenty of the render still to
    // come when the module stops it.
    writeSound(folder / "mono.wav", {1, kRate, kFloatWav, std::vector<float>(200000, 0.5f)});
    const std::vector<std::string> before = folder.entries();
    for (const auto& [name, signalNumber] :
         {std::pair{"TerminatedInProcess", SIGTERM}, std::pair{"CrashesInProcess", SIGSEGV}}) {
        const ToolRun run = runOmbrel({"render", folder / "mono.wav", folder / "out.wav", "--block",
                                       "100", "--plugin", fake(name)});
        // The shell's convention for death by signal: 143 for SIGTERM and 139 for SIGSEGV,
        // distinct from the 1 of an ordinary failure.
        EXPECT_EQ(run.status, 128 + signalNumber) << name;
        EXPECT_EQ(folder.entries(), before) << name;
    }
}

// However the file is read, the module gets blocks of `--block` frames: only
// the last block of the input and the last of the tail may be short.
TEST_F(Render, ModuleGetsBlocksOfTheSizeAskedFor)
{
    const struct {
        std::size_t frames;
        std::size_t block;
        std::size_t tailFrames;
    } cases[] = {{70500, 1000, 2205}, {140000, 100000, 0}, {200000, 65536, 44100}, {3, 512, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.frames) + " frames in blocks of " + std::to_string(c.block));
        writeSound(folder / "in.wav", {1, kRate, kFloatWav, std::vector<float>(c.frames, 0.5f)});
        // std::to_string prints six decimals. The tails are chosen to be exact in that form: 2205
        // frames become 0.050000 and 44100 become 1.000000.
        const ToolRun run = runOmbrel({"render", folder / "in.wav", folder / "out.wav", "--block",
                                       std::to_string(c.block), "--tail",
                                       std::to_string(static_cast<double>(c.tailFrames) / kRate),
                                       "--plugin", fake("BlockLengths")});
        ASSERT_EQ(run.status, 0) << run.err;
        std::vector<float> expected;
        // Input and tail are cut separately: the tail starts a new block and does not fill up the
        // input's short last one. 70500 frames by 1000 give 70 full blocks and one of 500, then
        // the 2205 of tail give 1000, 1000 and 205.
        for (std::size_t part : {c.frames, c.tailFrames})
            for (std::size_t start = 0; start < part; start += c.block) {
                const std::size_t length = std::min(c.block, part - start);
                // The fake module is expected to write the length of the current block into each
                // of its samples, so every frame of the output tells which block it came in.
                expected.insert(expected.end(), length, static_cast<float>(length));
            }
        const std::vector<float> lengths = readSound(folder / "out.wav").samples;
        // Has to stop the test on a difference, since std::mismatch below takes no end for
        // `expected` and would read past it.
        ASSERT_EQ(lengths.size(), expected.size());
        const auto wrong = std::mismatch(lengths.begin(), lengths.end(), expected.begin());
        EXPECT_TRUE(wrong.first == lengths.end())
            << "frame " << wrong.first - lengths.begin() << " was in a block of " << *wrong.first;
    }
}

TEST_F(Render, AccumulatingOnlyModuleGetsClearedOutputs)
{
    writeSound(folder / "mono.wav", {1, kRate, kFloatWav, testSignal(3000, 4)});
    // 3000 frames in blocks of 256 make 12 calls. If the output buffer were not cleared before
    // each, a block would be added to what the one before had left.
    const ToolRun run =
        runOmbrel({"render", folder / "mono.wav", folder / "out.wav", "--block", "256", "--param",
                   "level=0.25", "--plugin", fake("MonoAccumulating")});
    ASSERT_EQ(run.status, 0) << run.err;
    const Sound input = readSound(folder / "mono.wav"), output = readSound(folder / "out.wav");
    ASSERT_EQ(output.samples.size(), input.samples.size());
    // Compares values, not bits: adding -0.0 to a cleared +0.0 gives +0.0, which differs in sign
    // but is right. At level 0.25 this module is expected to halve its input.
    for (std::size_t i = 0; i < input.samples.size(); ++i)
        ASSERT_EQ(output.samples[i], 0.5f * input.samples[i]) << i;
    writeSound(folder / "stereo.wav", stereoSound(100));
    // The module's own channel count decides: this one takes a single channel, so the stereo file
    // is refused.
    EXPECT_NE(runOmbrel({"render", folder / "stereo.wav", folder / "out2.wav", "--plugin",
                         fake("MonoAccumulating")})
                  .err.find("2 channels but the module takes 1"),
              std::string::npos);
}

// Past 4 GiB of samples the sizes in a WAV file wrap, and readers lose all
// but what is beyond the wrap; the tool writes RF64 instead. It writes 4.3 GB,
// so ctest leaves it out and scripts/test.sh runs it in a step of its own,
// where the disk has room for it.
TEST_F(Render, DISABLED_WavPastFourGibibytesIsRf64AndHoldsEveryFrame)
{
    // A click at 192 kHz and 2800 s of tail: 4.005 GiB of stereo float, the
    // most bytes for the fewest frames the module has to run.
    constexpr int kFastRate = 192000;
    constexpr std::size_t kClick = 256;
    constexpr sf_count_t kWritten = kClick + 2800ll * kFastRate;
    // 537600256 frames of 8 bytes are 4300802048 bytes, just above the 4294967296 that 32 bit
    // sizes can count. A shorter tail would no longer reach the case under test.
    static_assert(kWritten * 2 * sizeof(float) > (1ll << 32));
    std::vector<float> left(kClick, 0.0f), right(kClick, 0.0f);
    // The channels differ in place, sign and size of their impulse, so an exchange of left and
    // right would show.
    left[0] = 1.0f;
    right[1] = -0.5f;
    Sound click{2, kFastRate, kFloatWav, {}};
    for (std::size_t i = 0; i < kClick; ++i)
        click.samples.insert(click.samples.end(), {left[i], right[i]});
    writeSound(folder / "click.wav", click);

    const ToolRun run = runOmbrel({"render", folder / "click.wav", folder / "long.wav", "--tail",
                                   "2800", "--block", "4096", "--quiet"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // libsndfile wants the format field to be zero when it opens a file for reading, which the
    // braces see to.
    SF_INFO info{};
    SNDFILE* file = sf_open((folder / "long.wav").c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    EXPECT_EQ(info.format, SF_FORMAT_RF64 | SF_FORMAT_FLOAT);
    EXPECT_EQ(info.frames, kWritten);
    // The start is the module's own response, and the last frames are there.
    Sound start{2, kFastRate, kFloatWav, std::vector<float>(2 * kClick)};
    EXPECT_EQ(sf_readf_float(file, start.samples.data(), kClick), sf_count_t{kClick});
    // Only the first 256 frames are compared. The reference runs them in one block of 256 and the
    // tool in blocks of 4096, which relies on results not depending on block size.
    const auto [expectedLeft, expectedRight] = direct(left, right, 1.0f);
    expectSameBits(start.channel(0), expectedLeft);
    expectSameBits(start.channel(1), expectedRight);
    // Room for one frame more than is left after the seek. Getting exactly 1000 back shows that
    // the last frames can be read and that the file ends there.
    std::vector<float> end(2 * 1001);
    EXPECT_EQ(sf_seek(file, kWritten - 1000, SEEK_SET), kWritten - 1000);
    EXPECT_EQ(sf_readf_float(file, end.data(), 1001), 1000);
    sf_close(file);
}

}  // namespace
}  // namespace ombrel::test
