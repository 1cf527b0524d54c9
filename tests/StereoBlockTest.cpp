/*
 * Compares processBlock with a reference that feeds each channel sample by sample through its own
 * AllpassCascade and multiplies by the gain. referenceRun makes the expected output, blockRun the
 * block-wise one, and expectSameBits compares bit patterns. Filter state lives in a StereoCascades
 * and carries over from call to call, so a comparison must begin with a new one. On x86-64 Linux a
 * further test maps sparse buffers to pass the largest 32-bit frame count.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <vector>

#if defined(__linux__) && defined(__x86_64__)
#include <sys/mman.h>
#include <unistd.h>
// The sparse buffers need memfd_create and count on 4096-byte pages, hence the limit to this
// platform.
#define OMBREL_SPARSE_MEMORY 1
#endif

#include "HostFloatingPointMode.h"
#include "SignalFixtures.h"
#include "dsp/Bits.h"
#include "dsp/StereoBlock.h"

using ombrel::dsp::AllpassCascade;
using ombrel::dsp::processBlock;
using ombrel::dsp::StereoCascades;
using ombrel::test::bitsOf;
using ombrel::test::HostMode;
using ombrel::test::testSignal;

namespace {

// The two seeds make the channels differ, so a routine that swapped them would fail the
// comparisons.
struct StereoStream {
    std::vector<float> left, right;
    explicit StereoStream(std::size_t frames)
        : left(testSignal(frames, 1)), right(testSignal(frames, 2)) {}
};

// The plain definition: per frame, both channels through their cascades,
// then times the gain.
void referenceRun(const StereoStream& in, float gain, std::vector<float>& outLeft,
                  std::vector<float>& outRight)
{
    AllpassCascade c1, c2;
    outLeft.resize(in.left.size());
    outRight.resize(in.left.size());
    for (std::size_t i = 0; i < in.left.size(); ++i) {
        outLeft[i] = c1.processSample(in.left[i]) * gain;
        outRight[i] = c2.processSample(in.right[i]) * gain;
    }
}

// Runs the stream through processBlock in the given block lengths, cycling.
void blockRun(const StereoStream& in, const std::vector<int>& lengths, float gainValue,
              std::vector<float>& outLeft, std::vector<float>& outRight)
{
    StereoCascades cascades;
    std::atomic<float> gain{gainValue};
    const int frames = static_cast<int>(in.left.size());
    // Prefilled with 0.5, so that a frame left unwritten does not pass for silence.
    outLeft.assign(frames, 0.5f);
    outRight.assign(frames, 0.5f);
    int position = 0;
    // Ends only when position reaches frames, so the list needs at least one positive length.
    for (std::size_t b = 0; position < frames; ++b) {
        // Only the last block is cut short: 30000 frames in sevens are 4285 blocks up to frame
        // 29995, then one of 5. Lengths of 0 or below go through to processBlock unchanged.
        const int length = std::min(lengths[b % lengths.size()], frames - position);
        const float* inputs[] = {in.left.data() + position, in.right.data() + position};
        float* outputs[] = {outLeft.data() + position, outRight.data() + position};
        processBlock(cascades, ombrel::dsp::GainSource::live(gain), inputs, outputs, length);
        // A negative length counts as no progress; adding -5 itself would move the next block back
        // over frames already filtered.
        position += std::max(length, 0);
    }
}

// Bits rather than values, because == takes +0.0 and -0.0 as equal and a NaN as unequal to itself.
// A failed ASSERT leaves only this helper, and the calling test goes on.
void expectSameBits(const std::vector<float>& a, const std::vector<float>& b)
{
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i)
        ASSERT_EQ(bitsOf(a[i]), bitsOf(b[i])) << "frame " << i;
}

}  // namespace

TEST(StereoBlock, AnySplitIntoBlocksGivesTheBitsOfThePlainDefinition)
{
    const StereoStream in(30000);
    std::vector<float> refLeft, refRight;
    referenceRun(in, 0.75f, refLeft, refRight);
    // One round of the fifth list advances 1 + 7 + 300 + 4096 = 4404 frames. Its 0 and -5 must
    // leave the filter state alone, or the blocks after them would differ from the reference.
    const std::vector<std::vector<int>> splits = {
        {30000}, {1}, {7}, {300}, {1, 7, 300, 0, -5, 4096}, {511, 2, 0, 1025}};
    for (const auto& split : splits) {
        std::vector<float> left, right;
        blockRun(in, split, 0.75f, left, right);
        expectSameBits(left, refLeft);
        expectSameBits(right, refRight);
    }
}

TEST(StereoBlock, EmptyAndNegativeFrameCountsTouchNothing)
{
    StereoCascades cascades;
    std::atomic<float> gain{1.0f};
    float in1[4] = {1, 2, 3, 4}, in2[4] = {1, 2, 3, 4};
    float out1[4] = {9, 9, 9, 9}, out2[4] = {9, 9, 9, 9};
    const float* inputs[] = {in1, in2};
    float* outputs[] = {out1, out2};
    // The last value is the smallest int. It is written as a difference because 2147483648 does
    // not fit an int, and the list needs elements of one type.
    for (int frames : {0, -5, -2147483647 - 1})
        processBlock(cascades, ombrel::dsp::GainSource::live(gain), inputs, outputs, frames);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(out1[i] + out2[i], 18.0f);
    EXPECT_EQ(cascades.cascade1().state(), AllpassCascade().state());
    EXPECT_EQ(cascades.cascade2().state(), AllpassCascade().state());
}

TEST(StereoBlock, InPlaceAndCrossAliasedBuffersGiveTheSameResult)
{
    const StereoStream in(5000);
    std::vector<float> refLeft, refRight;
    referenceRun(in, 1.0f, refLeft, refRight);
    const int frames = static_cast<int>(in.left.size());
    std::atomic<float> gain{1.0f};

    {  // in place
        // Each input sample must be read before the output of the same frame is stored over it.
        StereoCascades cascades;
        std::vector<float> left = in.left, right = in.right;
        const float* inputs[] = {left.data(), right.data()};
        float* outputs[] = {left.data(), right.data()};
        processBlock(cascades, ombrel::dsp::GainSource::live(gain), inputs, outputs, frames);
        expectSameBits(left, refLeft);
        expectSameBits(right, refRight);
    }
    {  // output 1 written over input 2, output 2 over input 1
        // Here storing output 1 of a frame destroys input 2 of that frame, so both inputs must be
        // read before either output is written.
        StereoCascades cascades;
        std::vector<float> a = in.left, b = in.right;
        const float* inputs[] = {a.data(), b.data()};
        float* outputs[] = {b.data(), a.data()};
        processBlock(cascades, ombrel::dsp::GainSource::live(gain), inputs, outputs, frames);
        expectSameBits(b, refLeft);
        expectSameBits(a, refRight);
    }
    {  // one buffer for both inputs: both outputs identical
        // Both cascades start in the same state and get the same samples, so one reference serves
        // for both outputs.
        StereoCascades cascades;
        std::vector<float> mono = in.left, out1(frames), out2(frames);
        const float* inputs[] = {mono.data(), mono.data()};
        float* outputs[] = {out1.data(), out2.data()};
        processBlock(cascades, ombrel::dsp::GainSource::live(gain), inputs, outputs, frames);
        expectSameBits(out1, out2);
        expectSameBits(out1, refLeft);
    }
}

TEST(StereoBlock, ZeroGainGivesSignedZerosWhileTheCascadesRunOn)
{
    const StereoStream in(4000);
    std::vector<float> refLeft, refRight;
    referenceRun(in, 1.0f, refLeft, refRight);

    StereoCascades cascades;
    std::atomic<float> gain{0.0f};
    std::vector<float> left(in.left.size()), right(in.left.size());
    // testSignal puts sound in the first 4000 / 3 = 1333 frames only. The second half is therefore
    // pure filter decay, which matches the reference only if the states kept moving while the gain
    // was zero.
    const int half = 2000;
    const float* inputs[] = {in.left.data(), in.right.data()};
    float* outputs[] = {left.data(), right.data()};
    processBlock(cascades, ombrel::dsp::GainSource::live(gain), inputs, outputs, half);
    for (int i = 0; i < half; ++i) {
        ASSERT_EQ(left[i], 0.0f);
        // A finite sample times +0.0 is a zero of the sample's sign, -0.3 giving -0.0, so the
        // reference at gain 1 tells which zero is due. The comparison with 0.0f accepts either.
        ASSERT_EQ(std::signbit(left[i]), std::signbit(refLeft[i])) << i;
        ASSERT_EQ(std::signbit(right[i]), std::signbit(refRight[i])) << i;
    }
    gain = 1.0f;
    const float* rest[] = {in.left.data() + half, in.right.data() + half};
    float* restOut[] = {left.data() + half, right.data() + half};
    processBlock(cascades, ombrel::dsp::GainSource::live(gain), rest, restOut, half);
    for (int i = half; i < 2 * half; ++i) {
        ASSERT_EQ(bitsOf(left[i]), bitsOf(refLeft[i])) << i;
        ASSERT_EQ(bitsOf(right[i]), bitsOf(refRight[i])) << i;
    }
}

TEST(StereoBlock, ANonFiniteSampleCostsOnlyItsOwnFrameInItsOwnChannel)
{
    StereoStream in(3000);
    std::vector<float> cleanLeft, cleanRight;
    // Taken before the NaN goes in; channel 2 must still match this run at the end.
    referenceRun(in, 1.0f, cleanLeft, cleanRight);
    in.left[100] = std::nanf("");
    std::vector<float> refLeft, refRight;
    referenceRun(in, 1.0f, refLeft, refRight);
    // From frame 101 on, channel 1 is a fresh cascade fed the rest of the input.
    AllpassCascade fresh;
    // The fresh cascade starts at frame 101 with no past, so equal bits show that the NaN put the
    // filter back to its initial state.
    for (std::size_t i = 101; i < in.left.size(); ++i)
        ASSERT_EQ(bitsOf(refLeft[i]), bitsOf(fresh.processSample(in.left[i]))) << i;

    std::vector<float> left = in.left, right = in.right;
    StereoCascades cascades;
    std::atomic<float> gain{1.0f};
    const float* inputs[] = {left.data(), right.data()};
    float* outputs[] = {left.data(), right.data()};
    processBlock(cascades, ombrel::dsp::GainSource::live(gain), inputs, outputs, static_cast<int>(left.size()));
    EXPECT_TRUE(std::isnan(left[100]));
    expectSameBits(left, refLeft);
    expectSameBits(right, cleanRight);
}

TEST(StereoBlock, OverflowingProductBecomesAnInfinityOfTheSameSign)
{
    StereoCascades cascades;
    std::atomic<float> gain{2.0f};
    // Both inputs lie just below the float maximum of about 3.4028e38. A filtered sample above
    // half of that, 1.7014e38, overflows when doubled, and must not be clamped.
    float in1[1] = {3.4e38f}, in2[1] = {-3.4e38f}, out1[1], out2[1];
    const float* inputs[] = {in1, in2};
    float* outputs[] = {out1, out2};
    processBlock(cascades, ombrel::dsp::GainSource::live(gain), inputs, outputs, 1);
    EXPECT_EQ(out1[0], INFINITY);
    EXPECT_EQ(out2[0], -INFINITY);
}

TEST(StereoBlock, HostFloatingPointModeChangesNoBitAndIsGivenBack)
{
    const StereoStream in(40000);  // sound, then silence through the float subnormals
    std::vector<float> refLeft, refRight;
    referenceRun(in, 0.5f, refLeft, refRight);

    const std::uint64_t ftz = HostMode::flushToZero, daz = HostMode::denormalsAreZero,
                        towardZero = HostMode::towardZero, up = HostMode::upward;
    const std::uint64_t saved = HostMode::get();
    for (std::uint64_t extra : {ftz, daz, towardZero, up, ftz | daz | towardZero}) {
        const std::uint64_t hostMode = HostMode::standard | extra;
        // Set only after the reference has run, so that the reference is computed in the mode the
        // test started with.
        HostMode::set(hostMode);
        std::vector<float> left, right;
        blockRun(in, {256, 1, 1000}, 0.5f, left, right);
        // Read once after the last block: each call starts in the mode the one before it left, so
        // a mode lost on the way shows up here.
        const std::uint64_t after = HostMode::get();
        // Put back before the checks, so that neither they nor the next round run in the altered
        // mode.
        HostMode::set(saved);

        EXPECT_EQ(after & ~HostMode::stickyFlags, hostMode) << std::hex << extra;  // sticky flags aside
        expectSameBits(left, refLeft);
        expectSameBits(right, refRight);
    }
}

TEST(StereoBlock, SilenceAfterSoundEndsAtTheSubnormalFixedPointEvenUnderFlushToZero)
{
    StereoCascades cascades;
    std::atomic<float> gain{1.0f};
    std::vector<float> block(4096, 0.0f), out1(4096), out2(4096);
    block[0] = 1.0f;
    const float* inputs[] = {block.data(), block.data()};
    float* outputs[] = {out1.data(), out2.data()};

    const std::uint64_t saved = HostMode::get();
    HostMode::set(HostMode::standard | HostMode::flushToZero | HostMode::denormalsAreZero);
    for (int b = 0; b < 100; ++b) {
        processBlock(cascades, ombrel::dsp::GainSource::live(gain), inputs, outputs, 4096);
        // The impulse sounds in the first block only; the other 99 blocks are 405504 frames of
        // silence.
        block[0] = 0.0f;
    }
    HostMode::set(saved);

    const AllpassCascade rested = cascades.cascade1();
    // With rounding to nearest a decaying state can stick above zero: 0.9 times the smallest
    // subnormal rounds back to that subnormal. Flushing would give 0.0 instead, which the first
    // check rules out.
    for (double s : rested.state()) {
        EXPECT_NE(s, 0.0);
        EXPECT_LT(std::fabs(s), 1e-300);
    }
    // out1 holds the last block only. Values this far below the smallest float subnormal, about
    // 1.4e-45, round to zero.
    for (float y : out1)
        ASSERT_EQ(bitsOf(y), 0u);  // +0.0
}

#if defined(OMBREL_SPARSE_MEMORY)

namespace {

// A channel buffer of `frames` floats that costs almost no memory: all but
// its last kTail floats are one small shared piece of memory mapped over and
// over, the tail is memory of its own, and an inaccessible page lies on
// either side. Writes anywhere but the tail land in the shared piece.
class SparseChannel {
public:
    // kPiece must be a power of two for the masking below, and the tail a whole number of pages to
    // be mapped separately: 16384 floats are 65536 bytes, or 16 pages.
    static constexpr std::size_t kPiece = 1 << 20, kTail = 1 << 14, kPage = 4096;

    SparseChannel(int piece, std::int64_t frames)
    {
        const std::size_t bytes = sizeof(float) * static_cast<std::size_t>(frames);
        const std::size_t tailBytes = sizeof(float) * kTail;
        // Adding kPiece before masking rounds up to whole pieces. For 2147483647 frames, 8 GiB
        // less 4 bytes of floats, this gives 8 GiB + 1 MiB.
        size_ = (bytes + tailBytes + 2 * kPage + kPiece) & ~(kPiece - 1);
        // Reserves addresses only. Whatever the mappings below do not replace stays inaccessible
        // and serves as the guard.
        reserved_ = static_cast<char*>(mmap(nullptr, size_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0));
        if (reserved_ == MAP_FAILED)
            return;
        char* const end = reserved_ + size_ - kPage;  // the guard page after the buffer
        char* const tail = end - tailBytes;
        // Measured back from the guard page, so that a single float past the end faults. The start
        // may then fall inside a page: for 2147483647 frames it is 4 bytes in, and the mapping has
        // to begin at that page's boundary.
        data_ = reinterpret_cast<float*>(end - bytes);
        char* at = reinterpret_cast<char*>(reinterpret_cast<std::uintptr_t>(data_) & ~(kPage - 1));
        for (; at < tail; at += kPiece) {
            const std::size_t length = std::min<std::size_t>(kPiece, tail - at);
            // MAP_SHARED at offset 0 makes every stretch the same memory; private mappings would
            // copy each page on its first write. MAP_FIXED replaces the reserved pages in place.
            if (mmap(at, length, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED, piece, 0) == MAP_FAILED)
                return;
        }
        if (mmap(tail, tailBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) == MAP_FAILED)
            return;
        // Reached only when every mapping succeeded. data_ is set earlier, so callers must check
        // ok() before using data().
        ok_ = true;
    }
    ~SparseChannel()
    {
        // One call releases the reservation with everything mapped over it, also after the
        // constructor gave up halfway.
        if (reserved_ != MAP_FAILED)
            munmap(reserved_, size_);
    }

    bool ok() const { return ok_; }
    float* data() const { return data_; }

private:
    std::size_t size_ = 0;
    char* reserved_ = static_cast<char*>(MAP_FAILED);
    float* data_ = nullptr;
    bool ok_ = false;
};

}  // namespace

TEST(StereoBlock, TheLargestFrameCountStaysWithinItsBuffersAndEndsWithTheRightBits)
{
    // At this count the byte offsets reach 8 GiB, so an index or size that wraps at 32 bits would
    // leave the buffer.
    constexpr std::int64_t kFrames = INT32_MAX;
    const int piece = memfd_create("silence", 0);
    ASSERT_GE(piece, 0);
    // A new memfd is empty; extending it fills it with zeros, which are the silence both channels
    // read.
    ASSERT_EQ(ftruncate(piece, SparseChannel::kPiece), 0);
    SparseChannel left(piece, kFrames), right(piece, kFrames);
    ASSERT_TRUE(left.ok() && right.ok()) << "cannot map the sparse buffers";

    // Silence, then sound and a NaN in the very last frames.
    constexpr std::int64_t kTail = SparseChannel::kTail, kTailStart = kFrames - kTail;
    const StereoStream sound(300);
    std::vector<float> tail[2] = {std::vector<float>(kTail, 0.0f), std::vector<float>(kTail, 0.0f)};
    std::copy(sound.left.begin(), sound.left.end(), tail[0].end() - 300);
    std::copy(sound.right.begin(), sound.right.end(), tail[1].end() - 300);
    // In the last frame of all, so the state compared at the end is the one the NaN leaves behind.
    tail[1].back() = std::nanf("");
    std::copy(tail[0].begin(), tail[0].end(), left.data() + kTailStart);
    std::copy(tail[1].begin(), tail[1].end(), right.data() + kTailStart);

    StereoCascades cascades;
    std::atomic<float> gain{1.0f};
    // In place over the shared piece, later frames read what earlier ones wrote, in either
    // channel. The input stays silent only as long as silence comes out as zeros.
    const float* inputs[] = {left.data(), right.data()};
    float* outputs[] = {left.data(), right.data()};
    processBlock(cascades, ombrel::dsp::GainSource::live(gain), inputs, outputs, static_cast<std::int32_t>(kFrames));

    // Every frame before the tail wrote +0.0 into the shared piece.
    const auto* written = static_cast<const std::uint32_t*>(mmap(nullptr, SparseChannel::kPiece, PROT_READ, MAP_SHARED, piece, 0));
    ASSERT_NE(written, MAP_FAILED);
    // Tested as integers, so a -0.0, whose bits are 0x80000000, would fail too.
    EXPECT_TRUE(std::all_of(written, written + SparseChannel::kPiece / 4, [](std::uint32_t bits) { return bits == 0; }));
    munmap(const_cast<std::uint32_t*>(written), SparseChannel::kPiece);
    close(piece);

    // Starting the reference at the tail is enough because the 2147467263 silent frames before it
    // must leave a new cascade unchanged.
    AllpassCascade fresh[2];
    for (int c = 0; c < 2; ++c) {
        const float* out = (c ? right : left).data() + kTailStart;
        for (std::int64_t i = 0; i < kTail; ++i)
            ASSERT_EQ(bitsOf(out[i]), bitsOf(fresh[c].processSample(tail[c][i]))) << "channel " << c + 1 << ", tail frame " << i;
    }
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(ombrel::bitCast<std::uint64_t>(cascades.cascade1().state()[i]), ombrel::bitCast<std::uint64_t>(fresh[0].state()[i]));
        EXPECT_EQ(ombrel::bitCast<std::uint64_t>(cascades.cascade2().state()[i]), ombrel::bitCast<std::uint64_t>(fresh[1].state()[i]));
    }
}

#endif
