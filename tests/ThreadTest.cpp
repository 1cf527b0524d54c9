// Several host threads on one instance, and many instances on many threads.
// Built into the unit tests and run under ThreadSanitizer as well.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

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

struct Stereo {
    std::vector<float> left, right;
};

std::vector<float> noise(std::size_t frames, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> level(-1.0f, 1.0f);
    std::vector<float> signal(frames);
    for (float& x : signal)
        x = level(random);
    return signal;
}

// Runs `in` through the record's processReplacing entry in blocks of the
// given lengths, cycling.
Stereo render(AEffect* e, const Stereo& in, const std::vector<int>& blocks)
{
    Stereo out{std::vector<float>(in.left.size()), std::vector<float>(in.left.size())};
    const int frames = static_cast<int>(in.left.size());
    for (int position = 0, b = 0; position < frames; ++b) {
        const int length = std::min(blocks[b % blocks.size()], frames - position);
        float* inputs[] = {const_cast<float*>(in.left.data()) + position,
                           const_cast<float*>(in.right.data()) + position};
        float* outputs[] = {out.left.data() + position, out.right.data() + position};
        e->processReplacing(e, inputs, outputs, length);
        position += length;
    }
    return out;
}

// The gains the parameter thread writes, in this order: 1 + k/2^20 for
// k = 0, 1, 2, ... Neighbours differ by eight float steps, so every product
// with a normal filtered sample tells which of them it was made with.
constexpr int kGainSteps = 1 << 20;
float gainOfStep(int k) { return 1.0f + static_cast<float>(k) / static_cast<float>(kGainSteps); }

// The step of the gain that turned `filtered` into `output`, or -1 if no step did.
int stepOf(float filtered, float output)
{
    const double estimate = (static_cast<double>(output) / filtered - 1.0) * kGainSteps;
    const int k = static_cast<int>(std::lround(estimate));
    for (int candidate : {k - 1, k, k + 1})
        if (candidate >= 0 && candidate < kGainSteps &&
            bitsOf(filtered * gainOfStep(candidate)) == bitsOf(output))
            return candidate;
    return -1;
}

bool isDisplayOfAStep(const char* text)
{
    // 20 log10 of a gain in [1, 2): 0 dB up to 6.0206 dB, always "d.dddddd".
    if (std::strlen(text) != 8 || text[1] != '.' || text[0] < '0' || text[0] > '6')
        return false;
    for (int i = 2; i < 8; ++i)
        if (text[i] < '0' || text[i] > '9')
            return false;
    return std::strtod(text, nullptr) <= 6.0206;
}

}  // namespace

TEST(Threads, GainChangedAndReadDuringProcessingGivesEachSampleTheOldOrTheNewGain)
{
    const Stereo in{noise(300000, 11), noise(300000, 12)};
    const std::vector<int> blocks = {256, 64, 1, 511};
    AllpassEffect unity(HostCallback::callback);
    const Stereo filtered = render(unity.getAeffect(), in, blocks);

    AllpassEffect effect(HostCallback::callback);
    AEffect* e = effect.getAeffect();
    std::atomic<bool> go{false}, done{false}, readerSawAStrangeValue{false};
    std::atomic<int> lastStep{0};

    std::thread writer([&] {
        while (!go.load()) {}
        for (int k = 1; !done.load(std::memory_order_relaxed); k = std::min(k + 1, kGainSteps - 1)) {
            e->setParameter(e, 0, gainOfStep(k));
            lastStep.store(k, std::memory_order_relaxed);
        }
    });
    std::vector<std::thread> readers;
    for (int r = 0; r < 2; ++r)
        readers.emplace_back([&, r] {
            while (!go.load()) {}
            char text[9];
            while (!done.load(std::memory_order_relaxed)) {
                const float gain = e->getParameter(e, r);
                const double k = (static_cast<double>(gain) - 1.0) * kGainSteps;
                e->dispatcher(e, effGetParamDisplay, 0, 0, text, 0.0f);
                if (k != std::floor(k) || k < 0 || k >= kGainSteps || !isDisplayOfAStep(text))
                    readerSawAStrangeValue = true;
            }
        });

    Stereo out;
    std::thread audio([&] {
        while (!go.load()) {}
        out = render(e, in, blocks);
        done = true;
    });
    go = true;
    audio.join();
    writer.join();
    for (std::thread& reader : readers)
        reader.join();

    EXPECT_FALSE(readerSawAStrangeValue.load());
    // In the order the block routine reads the gain: frame by frame, channel 1
    // before channel 2.
    std::size_t strangeSamples = 0, stepsBack = 0;
    int distinctSteps = 0, previous = 0;
    for (std::size_t i = 0; i < filtered.left.size(); ++i)
        for (const auto& [ref, got] : {std::pair{filtered.left[i], out.left[i]}, std::pair{filtered.right[i], out.right[i]}}) {
            if (!std::isnormal(ref))
                continue;  // too small to tell the gains apart
            const int k = stepOf(ref, got);
            if (k < 0)
                ++strangeSamples;
            else if (k < previous)
                ++stepsBack;
            else {
                distinctSteps += k != previous;
                previous = k;
            }
        }
    EXPECT_EQ(strangeSamples, 0u) << "samples made with a gain that was never set";
    EXPECT_EQ(stepsBack, 0u) << "samples made with a gain older than an earlier sample's";

    // Once the writer is done, the next block has its last gain throughout.
    const Stereo next{noise(4096, 13), noise(4096, 14)};
    const Stereo tail = render(e, next, {4096});
    const Stereo tailFiltered = render(unity.getAeffect(), next, {4096});
    const float last = gainOfStep(lastStep.load());
    for (std::size_t i = 0; i < 4096; ++i) {
        ASSERT_EQ(bitsOf(tail.left[i]), bitsOf(tailFiltered.left[i] * last)) << i;
        ASSERT_EQ(bitsOf(tail.right[i]), bitsOf(tailFiltered.right[i] * last)) << i;
    }
    RecordProperty("gain changes seen in the output", distinctSteps);
}

TEST(Threads, ManyInstancesOnManyThreadsGiveTheBitsOfEachAlone)
{
    constexpr int kThreads = 8, kInstancesPerThread = 4, kFrames = 20000;
    struct Job {
        std::unique_ptr<AllpassEffect> effect;
        Stereo in, alone, together;
        std::vector<int> blocks;
    };
    std::vector<Job> jobs(kThreads * kInstancesPerThread);
    for (std::size_t j = 0; j < jobs.size(); ++j) {
        const auto seed = static_cast<unsigned>(2 * j + 100);
        jobs[j].in = {testSignal(kFrames, seed), testSignal(kFrames, seed + 1)};
        jobs[j].blocks = {static_cast<int>(1 + j * 37 % 700), 128, static_cast<int>(j % 5)};
        AllpassEffect alone(HostCallback::callback);
        alone.getAeffect()->setParameter(alone.getAeffect(), 0, 0.25f + 0.125f * j);
        jobs[j].alone = render(alone.getAeffect(), jobs[j].in, jobs[j].blocks);
        jobs[j].effect = std::make_unique<AllpassEffect>(HostCallback::callback);
    }

    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
#if defined(__x86_64__) || defined(__i386__)
            // Each host thread with a floating-point mode of its own: FTZ, DAZ, rounding.
            _mm_setcsr(0x1F80u | (static_cast<unsigned>(t) & 7u) << 13 | (t & 1u) << 6);
#endif
            while (!go.load()) {}
            for (int i = 0; i < kInstancesPerThread; ++i) {
                Job& job = jobs[t * kInstancesPerThread + i];
                AEffect* e = job.effect->getAeffect();
                e->setParameter(e, 0, 0.25f + 0.125f * (t * kInstancesPerThread + i));
                job.together = render(e, job.in, job.blocks);
            }
        });
    go = true;
    for (std::thread& thread : threads)
        thread.join();

    for (std::size_t j = 0; j < jobs.size(); ++j)
        for (std::size_t i = 0; i < kFrames; ++i) {
            ASSERT_EQ(bitsOf(jobs[j].together.left[i]), bitsOf(jobs[j].alone.left[i])) << j << " " << i;
            ASSERT_EQ(bitsOf(jobs[j].together.right[i]), bitsOf(jobs[j].alone.right[i])) << j << " " << i;
        }
}

// The interface does not forbid a host to set the program name on one thread
// while it reads it on another. The reader must always get a terminated name
// within the 25 bytes a host gives for it, made of the letters that were set.
TEST(Threads, ProgramNameSetAndReadAtOnceStaysTerminatedWithinTheHostsRoom)
{
    constexpr std::size_t kRoom = kVstMaxProgNameLen + 1;
    constexpr unsigned char kCanary = 0xA5;
    AllpassEffect effect(HostCallback::callback);
    AEffect* e = effect.getAeffect();
    std::string names[] = {std::string(24, 'a'), "", std::string(40, 'b'), "c"};
    e->dispatcher(e, effSetProgramName, 0, 0, names[0].data(), 0.0f);
    std::atomic<bool> writing{false}, done{false};
    std::thread writer([&] {
        writing = true;
        for (std::size_t i = 1; !done.load(std::memory_order_relaxed); ++i)
            e->dispatcher(e, effSetProgramName, 0, 0, names[i % 4].data(), 0.0f);
    });
    while (!writing.load()) {}
    int unterminated = 0, canariesHit = 0, strangeLetters = 0;
    for (int read = 0; read < 100000; ++read) {
        unsigned char buffer[kRoom + 16];
        std::memset(buffer, kCanary, sizeof buffer);
        e->dispatcher(e, effGetProgramName, 0, 0, buffer, 0.0f);
        const auto* zero = static_cast<const unsigned char*>(std::memchr(buffer, 0, kRoom));
        if (!zero) {
            ++unterminated;
            continue;
        }
        const unsigned char* name = buffer;
        strangeLetters += static_cast<int>(
            std::count_if(name, zero, [](unsigned char c) { return c < 'a' || c > 'c'; }));
        canariesHit += static_cast<int>(
            std::count_if(buffer + kRoom, std::end(buffer), [](unsigned char c) { return c != kCanary; }));
    }
    done = true;
    writer.join();
    EXPECT_EQ(unterminated, 0);
    EXPECT_EQ(canariesHit, 0);
    EXPECT_EQ(strangeLetters, 0);
}
