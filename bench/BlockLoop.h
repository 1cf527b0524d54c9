#pragma once

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

// Two channels of noise and room for their output: few enough frames that
// all four stay in L2, enough that blocks of 1024 frames move through them.
struct NoiseStream {
    static constexpr int kFrames = 16384;
    std::vector<float> in1, in2, out1, out2;

    NoiseStream() : in1(kFrames), in2(kFrames), out1(kFrames), out2(kFrames)
    {
        std::mt19937 random(6);
        std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
        for (int i = 0; i < kFrames; ++i)
            in1[i] = noise(random), in2[i] = noise(random);
    }
};

// The benchmark's loop: process(inputs, outputs, frames) on block after block
// of the stream, state.range(0) frames each, from its start again where the
// next block would not fit; counts frames per second.
template <typename Process>
void runBlocks(benchmark::State& state, NoiseStream& stream, Process process)
{
    const int frames = static_cast<int>(state.range(0));
    int position = 0;
    for (auto _ : state) {
        float* inputs[] = {stream.in1.data() + position, stream.in2.data() + position};
        float* outputs[] = {stream.out1.data() + position, stream.out2.data() + position};
        process(inputs, outputs, frames);
        benchmark::ClobberMemory();
        position += frames;
        if (position + frames > NoiseStream::kFrames)
            position = 0;
    }
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * frames, benchmark::Counter::kIsRate);
}
