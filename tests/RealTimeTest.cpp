// The audio path and the parameter entries must allocate nothing and lock
// nothing. This program replaces the C library's allocator and mutex lock with
// counting ones and exports them, so that the module it loads calls them too,
// and counts what each entry calls on the thread that calls it.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <pthread.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "ModuleLoader.h"
#include "TestHost.h"
#include "clap/EventList.h"
#include "clap/HostRecord.h"
#include "clap/PluginInstance.h"
#include "clap/PluginModule.h"
#include "vst2/EffectRecord.h"
#include "vst2/Opcodes.h"

extern "C" {
// These glibc entry points are what the replacements below forward to. Calling malloc or free by
// its usual name there would come back to the replacement and recurse without end.
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* memory, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* memory);
}

namespace {

// A default-made Calls is all zeros, which `counted = {}` and the `{}` arrays of totals in the
// tests rely on.
struct Calls {
    long allocations = 0, frees = 0, locks = 0;
};

// Only the calls of the thread between `startCounting` and `stopCounting`.
thread_local bool counting = false;
// Both thread variables start from constants and need no destructor, so the replacements can read
// them at any time, even for an allocation made before main.
thread_local Calls counted;

// Shared by the allocating replacements. It counts the request, not its outcome, so an allocation
// that fails is counted too.
void countAllocation()
{
    if (counting)
        ++counted.allocations;
}

}  // namespace

// Default visibility holds even in a build that hides symbols. With malloc hidden, the module's
// calls would go straight to the C library and the zeros expected below would prove nothing.
#define OMBREL_EXPORT __attribute__((visibility("default")))

extern "C" {

// The C++ runtime's plain operator new ends here as well, so objects and vectors made by the
// module are counted without replacing operator new.
OMBREL_EXPORT void* malloc(std::size_t size) noexcept
{
    countAllocation();
    return __libc_malloc(size);
}

OMBREL_EXPORT void* calloc(std::size_t count, std::size_t size) noexcept
{
    countAllocation();
    return __libc_calloc(count, size);
}

// One call counts as one allocation and no free, whether the memory is moved, grown in place or
// released.
OMBREL_EXPORT void* realloc(void* memory, std::size_t size) noexcept
{
    countAllocation();
    return __libc_realloc(memory, size);
}

// The aligned forms too, which the C++ runtime takes for over-aligned objects.
OMBREL_EXPORT void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept
{
    countAllocation();
    return __libc_memalign(alignment, size);
}

// Errors come back as the return value. The call is counted before the alignment is checked: 24 is
// a multiple of 8, but 24 & 23 is 16, so it is turned down with EINVAL and still counted; 64
// passes both tests.
OMBREL_EXPORT int posix_memalign(void** memory, std::size_t alignment, std::size_t size) noexcept
{
    countAllocation();
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    *memory = __libc_memalign(alignment, size);
    // A null result means failure only if bytes were asked for; for a size of 0 it is a valid
    // answer.
    return *memory || size == 0 ? 0 : ENOMEM;
}

// The count is taken without looking at the pointer, so free(nullptr) counts as well.
OMBREL_EXPORT void free(void* memory) noexcept
{
    if (counting)
        ++counted.frees;
    __libc_free(memory);
}

// Locking a std::mutex arrives here on Linux. The call is counted before it is forwarded, so a
// lock that has to wait or fails is counted like any other.
OMBREL_EXPORT int pthread_mutex_lock(pthread_mutex_t* mutex) noexcept
{
    using Lock = int (*)(pthread_mutex_t*);
    // The pointer has a constant initial value, so this static needs no guard, which could itself
    // lock. Threads that race here look up and store the same address, and relaxed order is enough
    // because no other data depends on it.
    static std::atomic<Lock> next{nullptr};
    if (counting)
        ++counted.locks;
    Lock lock = next.load(std::memory_order_relaxed);
    if (!lock) {
        // RTLD_NEXT searches the objects loaded after this program and so finds the C library's
        // function; an ordinary lookup could return this replacement.
        lock = reinterpret_cast<Lock>(dlsym(RTLD_NEXT, "pthread_mutex_lock"));
        next.store(lock, std::memory_order_relaxed);
    }
    return lock(mutex);
}

}  // extern "C"

using namespace ombrel::vst2;

using ombrel::test::TestHost;

namespace {

// The callable is a template parameter, not a std::function, whose making could allocate, and it
// is copied in before counting starts. The totals are reset here, so a result covers this one
// call, and calls of callsOf must not be nested.
template <typename Call>
Calls callsOf(Call call)
{
    counted = {};
    counting = true;
    call();
    counting = false;
    return counted;
}

// Sums are kept outside `counted`, which the next callsOf clears.
void add(Calls& total, const Calls& more)
{
    total.allocations += more.allocations;
    total.frees += more.frees;
    total.locks += more.locks;
}

using Limits = std::numeric_limits<float>;

// The size of each channel buffer in both tests and the largest block they pass, so fill stays
// within its vector.
constexpr std::int32_t kMaxFrames = 4096;

// What a host's track may hold in one block.
enum class Material { noise, silence, silenceThenSound, nonFinite, tiny, huge, kinds };

// Overwrites the first `frames` samples and leaves the rest as they were; with zero or negative
// frames it writes nothing.
void fill(std::vector<float>& channel, std::int32_t frames, Material material, std::mt19937& random)
{
    std::uniform_real_distribution<float> level(-1.0f, 1.0f);
    // The distribution needs its upper bound at or above its lower one. For frames = -2 the bound
    // would be -3, so it is held at 0.
    std::uniform_int_distribution<std::int32_t> position(0, std::max(frames - 1, 0));
    constexpr float kNonFinite[] = {Limits::quiet_NaN(), -Limits::quiet_NaN(), Limits::signaling_NaN(),
                                    Limits::infinity(), -Limits::infinity()};
    // Scaling by the smallest normal float makes `tiny` mostly subnormals; scaling by the largest
    // makes `huge` reach up to the edge of overflow.
    for (std::int32_t i = 0; i < frames; ++i)
        channel[i] = material == Material::noise || material == Material::nonFinite ? level(random)
                     : material == Material::tiny ? level(random) * Limits::min()
                     : material == Material::huge ? level(random) * Limits::max()
                                                  : 0.0f;
    // Only the last sample sounds, so a silence check that does not read to the end of the block
    // would be wrong.
    if (frames > 0 && material == Material::silenceThenSound)
        channel[frames - 1] = 0.5f;
    // The three positions are drawn independently and may coincide, so a block gets one to three
    // non-finite samples among its noise.
    if (frames > 0 && material == Material::nonFinite)
        for (int n = 0; n < 3; ++n)
            channel[position(random)] = kNonFinite[random() % std::size(kNonFinite)];
}

float anyGain(std::mt19937& random)
{
    constexpr float kEdges[] = {0.0f, -0.0f, 1.0f, Limits::quiet_NaN(), Limits::infinity(),
                                -Limits::infinity(), Limits::denorm_min(), Limits::max()};
    if (random() % 4 == 0)
        return kEdges[random() % std::size(kEdges)];
    return std::uniform_real_distribution<float>(-2.0f, 2.0f)(random);
}

// Each test loads the module for itself, so the first entry it counts is not preceded by another
// test's calls.
class RealTime : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestHost::reset();
        module = ombrel::test::loadModule(OMBREL_MODULE_PATH);
        ASSERT_NE(module, nullptr) << ombrel::test::loadError();
        // The entry is found by name at run time, so nothing checks its signature: this cast must
        // agree with the module's own declaration.
        pluginMain = reinterpret_cast<AEffect* (*)(audioMasterCallback)>(
            ombrel::test::findSymbol(module, "main"));
        ASSERT_NE(pluginMain, nullptr);
    }
    void TearDown() override { ombrel::test::unloadModule(module); }

    void* module = nullptr;
    AEffect* (*pluginMain)(audioMasterCallback) = nullptr;
};

}  // namespace

// The counters see the module's own calls: making an instance allocates it,
// and closing it frees it.
TEST_F(RealTime, CountersSeeTheModulesAllocations)
{
    AEffect* e = nullptr;
    const Calls made = callsOf([&] { e = pluginMain(TestHost::callback); });
    ASSERT_NE(e, nullptr);
    EXPECT_GE(made.allocations, 1);
    // effClose ends the instance, so `e` must not be used after it.
    const Calls closed = callsOf([&] { e->dispatcher(e, effClose, 0, 0, nullptr, 0.0f); });
    EXPECT_GE(closed.frees, 1);
    RecordProperty("allocations by main", static_cast<int>(made.allocations));
    RecordProperty("frees by effClose", static_cast<int>(closed.frees));
}

// Every audio and parameter entry of a freshly loaded module, from its very
// first call on: many random blocks of every kind of material and length,
// separate and in place, with gains and display texts in between.
TEST_F(RealTime, AudioAndParameterEntriesNeitherAllocateNorLock)
{
    AEffect* e = pluginMain(TestHost::callback);
    ASSERT_NE(e, nullptr);
    // The buffers get their full size before anything is counted.
    std::vector<float> in[2], out[2];
    for (int c = 0; c < 2; ++c) {
        in[c].assign(kMaxFrames, 0.0f);
        out[c].assign(kMaxFrames, 0.0f);
    }
    // The order matters: the numbers given to `run` index these names and both arrays.
    const char* const names[] = {"processReplacing", "process", "setParameter", "getParameter",
                                 "effGetParamDisplay"};
    std::array<Calls, std::size(names)> calls{};
    std::array<int, std::size(names)> entered{};
    // A fixed seed makes a failing block come back on the next run.
    std::mt19937 random(20261222);
    std::uniform_int_distribution<std::int32_t> length(-2, 1024);
    char text[kVstMaxParamStrLen + 1];
    for (int block = 0; block < 10000; ++block) {
        // Block 0 has 4096 frames, block 7 has 0 to 3, block 1 has -2 to 1024; block 350 fits both
        // rules and takes the first. Empty and negative lengths are thus entered too.
        const std::int32_t frames = block % 50 == 0 ? kMaxFrames
                                    : block % 7 == 0 ? static_cast<std::int32_t>(random() % 4)
                                                     : length(random);
        for (int c = 0; c < 2; ++c) {
            // `kinds` comes last and equals the number of materials, 6, so the remainder picks one
            // of 0 to 5.
            const auto material = static_cast<Material>(random() % static_cast<unsigned>(Material::kinds));
            fill(in[c], frames, material, random);
        }
        const bool inPlace = random() % 2;
        float* inputs[] = {in[0].data(), in[1].data()};
        // In place, the outputs are the input buffers themselves and overwrite them, which is why
        // both channels are filled anew for each block.
        float* outputs[] = {inPlace ? inputs[0] : out[0].data(), inPlace ? inputs[1] : out[1].data()};
        const float gain = anyGain(random);

        const auto run = [&](std::size_t entry, auto call) {
            add(calls[entry], callsOf(call));
            ++entered[entry];
        };
        if (random() % 2)
            run(0, [&] { e->processReplacing(e, inputs, outputs, frames); });
        else
            run(1, [&] { e->process(e, inputs, outputs, frames); });
        // The index is the block number, up to 9999, and the comparison below expects the gain
        // back for each.
        run(2, [&] { e->setParameter(e, block, gain); });
        float read = 0.0f;
        run(3, [&] { read = e->getParameter(e, block); });
        run(4, [&] { e->dispatcher(e, effGetParamDisplay, 0, 0, text, 0.0f); });
        // Compared as bytes because NaN is unequal to itself and -0.0 equals 0.0.
        ASSERT_EQ(std::memcmp(&read, &gain, sizeof read), 0) << block;  // the entries ran
    }
    for (std::size_t i = 0; i < calls.size(); ++i) {
        RecordProperty(std::string(names[i]) + " calls", entered[i]);
        EXPECT_EQ(calls[i].allocations, 0) << names[i];
        EXPECT_EQ(calls[i].frees, 0) << names[i];
        EXPECT_EQ(calls[i].locks, 0) << names[i];
    }
    // Read before effClose, so a host call made while closing would not be included.
    EXPECT_EQ(TestHost::callCount(), 1u);  // and it never called its host
    e->dispatcher(e, effClose, 0, 0, nullptr, 0.0f);
}

// The CLAP module's audio-thread entries (process with value events inside
// the blocks, flush, reset, start and stop) and its parameter value, from an
// instance's very first block on, in place and not.
TEST(RealTimeClap, AudioThreadEntriesNeitherAllocateNorLock)
{
    ombrel::hosts::clap::PluginModule module(OMBREL_CLAP_MODULE_PATH);
    ASSERT_TRUE(module.ready()) << module.error();
    // Declared between module and plugin, so the plugin is destroyed first, while its host and its
    // module still exist.
    ombrel::hosts::clap::HostRecord host;
    ombrel::hosts::clap::PluginInstance plugin(module, host);
    ASSERT_TRUE(plugin.ready());
    ASSERT_TRUE(plugin.activate(48000.0, 1, kMaxFrames));
    std::vector<float> in[2], out[2];
    for (int c = 0; c < 2; ++c) {
        in[c].assign(kMaxFrames, 0.0f);
        out[c].assign(kMaxFrames, 0.0f);
    }
    ombrel::hosts::clap::EventList events;
    const char* const names[] = {"start_processing", "process", "flush", "get_value", "reset", "stop_processing"};
    std::array<Calls, std::size(names)> calls{};
    std::mt19937 random(20270101);
    for (int block = 0; block < 3000; ++block) {
        // Lengths stay between 1 and kMaxFrames, the range given to activate.
        const auto frames = static_cast<std::int32_t>(block % 50 == 0 ? kMaxFrames : 1 + random() % 1024);
        for (int c = 0; c < 2; ++c)
            fill(in[c], frames, static_cast<Material>(random() % static_cast<unsigned>(Material::kinds)), random);
        events.clear();
        // Zero to three events. Times add up, so they never fall: steps of 60, 0 and 25 give 60,
        // 60 and 85. The list is built outside callsOf, so its own growth is not counted.
        for (unsigned e = random() % 4, time = 0; e > 0; --e) {
            time += random() % static_cast<unsigned>(frames);
            events.addValue(time, anyGain(random));
        }
        const bool inPlace = random() % 2;
        const float* inputs[] = {in[0].data(), in[1].data()};
        float* outputs[] = {inPlace ? in[0].data() : out[0].data(), inPlace ? in[1].data() : out[1].data()};
        // Starts at blocks 0, 100, 200 and stops at 99, 199, 299; the last block, 2999, ends on a
        // stop, so starts and stops pair up and each process call falls between them.
        if (block % 100 == 0)
            add(calls[0], callsOf([&] { plugin.startProcessing(); }));
        add(calls[1], callsOf([&] { plugin.process(inputs, outputs, static_cast<std::uint32_t>(frames), events); }));
        add(calls[2], callsOf([&] { plugin.flush(events); }));
        add(calls[3], callsOf([&] { plugin.value(); }));
        if (block % 100 == 99) {
            add(calls[4], callsOf([&] { plugin.reset(); }));
            add(calls[5], callsOf([&] { plugin.stopProcessing(); }));
        }
    }
    for (std::size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i].allocations, 0) << names[i];
        EXPECT_EQ(calls[i].frees, 0) << names[i];
        EXPECT_EQ(calls[i].locks, 0) << names[i];
    }
}
