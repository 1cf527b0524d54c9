// Drives the built module the way a host does: dlopen, `main`, the record.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "GuardedPage.h"
#include "HeapInUse.h"
#include "hosts/vst2/HostCallback.h"
#include "hosts/vst2/PluginInstance.h"
#include "hosts/vst2/PluginModule.h"
#include "interfaces/vst2/EffectRecord.h"
#include "interfaces/vst2/Opcodes.h"

using namespace ombrel::vst2;
using ombrel::hosts::vst2::HostCallback;
using ombrel::hosts::vst2::PluginInstance;
using ombrel::hosts::vst2::PluginModule;
using ombrel::test::heapInUse;

namespace {

// The module gets a plain function pointer, HostCallback::callback, with no context beside it, so
// what it asks of its host lands in this one shared instance. Counts run on from test to test
// unless reset() is called.
HostCallback& host()
{
    return HostCallback::instance();
}

// One PluginModule serves the whole suite, while the instances in the slots belong to a single
// test. TearDown closes whatever a test left open, also after a failed ASSERT, so none of them
// outlives the module that TearDownTestSuite destroys.
class Module : public ::testing::Test {
protected:
    static void SetUpTestSuite() { module = std::make_unique<PluginModule>(OMBREL_MODULE_PATH); }
    static void TearDownTestSuite() { module.reset(); }

    void SetUp() override
    {
        ASSERT_NE(module, nullptr);
        // create() makes the module call its host once; a count left over from an earlier test
        // would break the checks for exactly one call.
        host().reset();
    }
    void TearDown() override
    {
        // Newest first. close() empties the slot being visited, which does not disturb the loop
        // because an array never moves its elements. Slots that a test has already closed are
        // empty and are skipped.
        for (auto slot = open.rbegin(); slot != open.rend(); ++slot)
            if (*slot)
                close(**slot);
    }

    // The instances live in slots of the fixture, not on the heap, so that
    // the heap holds only what the module takes.
    PluginInstance& create()
    {
        // Takes the first empty slot, so one freed by close() is used again. The returned
        // reference stays valid until that same instance is closed, however many others are
        // created in between.
        const auto slot = std::find(open.begin(), open.end(), std::nullopt);
        if (slot == open.end())
            throw std::length_error("more instances than the fixture holds");
        return slot->emplace(*module);
    }
    // Leaves the reference it was given dangling: the module is told to close first, then the slot
    // is found by address and emptied. Callers must not touch e afterwards.
    void close(PluginInstance& e)
    {
        EXPECT_EQ(e.close(), 1);
        for (auto& slot : open)
            if (slot && &*slot == &e)
                slot.reset();
    }
    // Feeds the same signal to both channels and processes in place, with one pointer array as
    // inputs and outputs. The parameter is a copy that comes back overwritten with the left
    // output; the right output is dropped.
    static std::vector<float> renderLeft(PluginInstance& e, std::vector<float> signal)
    {
        std::vector<float> right = signal;
        float* buffers[] = {signal.data(), right.data()};
        e.process(buffers, buffers, static_cast<std::int32_t>(signal.size()));
        return signal;
    }

    static inline std::unique_ptr<PluginModule> module;
    // The memory test fills these slots with 1,000 create() calls and then dereferences every one,
    // so the size and that test's counts must change together.
    std::array<std::optional<PluginInstance>, 1000> open;
};

// Not zero, so that a stray terminator shows as clearly as a stray character.
constexpr unsigned char kUntouched = 0xA5;

// One request and what it must produce. An empty written differs from an empty string, which would
// demand a terminator at byte 0. Rows may leave out index and value, which are then 0.
struct OpcodeRow {
    std::int32_t opcode;
    std::intptr_t answer;
    std::optional<std::string> written;  // none: the buffer at ptr stays untouched
    std::int32_t index = 0;
    std::intptr_t value = 0;
};

}  // namespace

TEST_F(Module, ExportsMainWhichQueriesTheHostVersionExactlyOnce)
{
    // A nonzero answer yields an instance even when it is negative. The reset inside the loop
    // starts the count at 0 for each answer, and the instances stay open until TearDown.
    for (std::intptr_t answer : {1, 2300, 2400, -1, -2147483647}) {
        SCOPED_TRACE(answer);
        host().reset(answer);
        create();
        ASSERT_EQ(host().callCount(), 1u);
        const HostCallback::Request& call = host().requests()[0];
        EXPECT_EQ(call.effect, nullptr);
        EXPECT_EQ(call.opcode, audioMasterVersion);
        EXPECT_EQ(call.index, 0);
        EXPECT_EQ(call.value, 0);
        EXPECT_EQ(call.ptr, nullptr);
        EXPECT_EQ(call.opt, 0.0f);
    }
    // With an answer of 0 the entry returns null, but only after it has asked, hence the count of
    // 1. Without a callback there is nobody to ask, and the result is null as well.
    host().reset(0);
    EXPECT_EQ(module->entry()(HostCallback::callback), nullptr);
    EXPECT_EQ(host().callCount(), 1u);
    EXPECT_EQ(module->entry()(nullptr), nullptr);
}

TEST_F(Module, FreshRecordHoldsTheIdentity)
{
    const AEffect* e = create().effect();
    EXPECT_EQ(e->magic, 0x56737450);
    EXPECT_NE(e->dispatcher, nullptr);
    EXPECT_NE(e->process, nullptr);
    EXPECT_NE(e->processReplacing, nullptr);
    EXPECT_NE(e->setParameter, nullptr);
    EXPECT_NE(e->getParameter, nullptr);
    EXPECT_EQ(e->numPrograms, 1);
    EXPECT_EQ(e->numParams, 1);
    EXPECT_EQ(e->numInputs, 2);
    EXPECT_EQ(e->numOutputs, 2);
    EXPECT_EQ(e->flags, 0x18);
    EXPECT_EQ(e->resvd1, 0);
    EXPECT_EQ(e->resvd2, 0);
    EXPECT_EQ(e->initialDelay, 0);
    EXPECT_EQ(e->realQualities, 0);
    EXPECT_EQ(e->offQualities, 0);
    EXPECT_EQ(e->ioRatio, 1.0f);
    EXPECT_NE(e->object, nullptr);
    EXPECT_EQ(e->user, nullptr);
    EXPECT_EQ(e->uniqueID, 0x4F6D626C);
    EXPECT_EQ(e->version, 1);
    for (char byte : e->future)
        EXPECT_EQ(byte, 0);
    // The record lives inside the object it links to.
    const auto* object = static_cast<const char*>(e->object);
    const auto* record = reinterpret_cast<const char*>(e);
    // Bounds where the record starts, not where it ends: it may begin up to 4,095 bytes behind the
    // start of the object.
    EXPECT_TRUE(record >= object && record < object + 4096);
}

TEST_F(Module, EveryOpcodeAnswersAndWritesAsAHostExpects)
{
    // effClose and effGetSpeakerArrangement have no row here: the fixture's close() checks the
    // first, and the second has a test of its own because it takes slots to fill instead of a text
    // buffer. The last three rows are numbers outside the named opcodes, which must answer 0 and
    // leave the buffer alone.
    const std::vector<OpcodeRow> rows = {
        {effOpen, 0, {}},
        {effSetProgram, 0, {}},
        {effGetProgram, 0, {}},
        {effSetProgramName, 0, {}},
        {effGetProgramName, 0, "Default"},
        {effGetParamLabel, 0, "dB"},
        {effGetParamDisplay, 0, "0.000000"},
        {effGetParamName, 0, "Gain", 5},
        {effGetVu, 0, {}},
        {effSetSampleRate, 0, {}},
        {effSetBlockSize, 0, {}, 0, 512},
        {effMainsChanged, 0, {}, 0, 1},
        {effEditGetRect, 0, {}},
        {effEditOpen, 0, {}},
        {effEditClose, 0, {}},
        {effEditDraw, 0, {}},
        {effEditMouse, 0, {}},
        {effEditKey, 0, {}},
        {effEditIdle, 0, {}},
        {effEditTop, 0, {}},
        {effEditSleep, 0, {}},
        {effIdentify, 0x4E764566, {}},
        {effGetChunk, 0, {}},
        {effSetChunk, 0, {}},
        {effProcessEvents, 0, {}},
        {effCanBeAutomated, 1, {}},
        {effCanBeAutomated, 1, {}, 17},
        {effString2Parameter, 0, {}},
        {effGetNumProgramCategories, 1, {}},
        {effGetProgramNameIndexed, 0, {}},
        {effCopyProgram, 0, {}},
        {effConnectInput, 1, {}, 1, 0},
        {effConnectOutput, 1, {}, 0, 1},
        {effGetInputProperties, 0, {}},
        {effGetOutputProperties, 0, {}},
        {effGetPlugCategory, 1, {}},
        {effGetCurrentPosition, 0, {}},
        {effGetDestinationBuffer, 0, {}},
        {effOfflineNotify, 0, {}},
        {effOfflinePrepare, 0, {}},
        {effOfflineRun, 0, {}},
        {effProcessVarIo, 0, {}},
        {effSetSpeakerArrangement, 0, {}},
        {effSetBlockSizeAndSampleRate, 1, {}, 0, 256},
        {effSetBypass, 0, {}, 0, 1},
        {effGetEffectName, 1, "Ombrel Demo"},
        {effGetErrorText, 0, {}},
        {effGetVendorString, 1, "Ombrel Audio, www.ombrel.example"},
        {effGetProductString, 1, "Ombrel Demo"},
        {effGetVendorVersion, 1000, {}},
        {effVendorSpecific, 0, {}},
        {effCanDo, 0, {}},
        {effGetTailSize, 0, {}},
        {effIdle, 0, {}},
        {effGetIcon, 0, {}},
        {effSetViewPosition, 0, {}},
        {effGetParameterProperties, 0, {}},
        {effKeysRequired, 1, {}},
        {effGetVstVersion, 2300, {}},
        {effEditKeyDown, 0, {}},
        {effEditKeyUp, 0, {}},
        {effSetEditKnobMode, 0, {}},
        {effGetMidiProgramName, 0, {}},
        {effGetCurrentMidiProgram, -1, {}},
        {effGetMidiProgramCategory, 0, {}},
        {effHasMidiProgramsChanged, 0, {}},
        {effGetMidiKeyName, 0, {}},
        {effBeginSetProgram, 0, {}},
        {effEndSetProgram, 0, {}},
        {effShellGetNextPlugin, 0, {}},
        {effStartProcess, 0, {}},
        {effStopProcess, 0, {}},
        {effSetTotalSampleToProcess, 256, {}, 0, 256},
        {effSetTotalSampleToProcess, -1, {}, 0, -1},
        {effSetPanLaw, 0, {}},
        {effBeginLoadBank, 0, {}},
        {effBeginLoadProgram, 0, {}},
        {77, 0, {}},
        {1000, 0, {}},
        {-1, 0, {}},
    };
    for (const OpcodeRow& row : rows) {
        SCOPED_TRACE("opcode " + std::to_string(row.opcode));
        // A new instance for each row keeps one request from affecting the next: the
        // effSetProgramName row stores a name made of 0xA5 bytes, and the effGetProgramName row
        // right after it expects "Default".
        PluginInstance& e = create();
        unsigned char buffer[256];
        std::memset(buffer, kUntouched, sizeof buffer);
        // effCanDo takes ptr as text to read, and a buffer full of 0xA5 would hold no terminator
        // in its 256 bytes.
        if (row.opcode == effCanDo)
            buffer[0] = 0;  // the empty text
        EXPECT_EQ(e.dispatch(row.opcode, row.index, row.value, buffer, 0.0f), row.answer);
        std::size_t writtenLength = 0;
        if (row.written) {
            // The terminator counts as written. For "dB" that makes 3, so bytes 0 to 2 belong to
            // the answer and bytes 3 to 255 must still be 0xA5.
            writtenLength = row.written->size() + 1;
            EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer)), *row.written);
        }
        // A failed ASSERT leaves the test before close(e); TearDown then closes the instance.
        for (std::size_t i = writtenLength; i < sizeof buffer; ++i)
            ASSERT_EQ(buffer[i], row.opcode == effCanDo && i == 0 ? 0 : kUntouched) << "byte " << i;
        close(e);
    }
}

TEST_F(Module, TextRequestsWithoutABufferWriteNothingAndAnswerTheirRow)
{
    PluginInstance& e = create();
    // The answers are those of the table above, so a missing buffer changes what is written but
    // not what is returned. For effSetProgramName a null name must also leave the stored one
    // alone, which the last line checks.
    for (std::int32_t opcode : {effSetProgramName, effGetProgramName, effGetParamLabel,
                                effGetParamDisplay, effGetParamName, effCanDo})
        EXPECT_EQ(e.dispatch(opcode), 0) << opcode;
    for (std::int32_t opcode : {effGetEffectName, effGetVendorString, effGetProductString})
        EXPECT_EQ(e.dispatch(opcode), 1) << opcode;
    EXPECT_EQ(e.text(effGetProgramName), "Default");
}

// With numPrograms at 1, number 1 is ignored and the old 0 stays, while -1 is stored because -1 <
// 1 holds for signed numbers; compared as unsigned it would be huge and ignored too. The name
// request still answers when the number is -1.
TEST_F(Module, ProgramNumberFollowsTheSignedComparisonWithTheCount)
{
    PluginInstance& e = create();
    e.dispatch(effSetProgram, 0, 0);
    EXPECT_EQ(e.dispatch(effGetProgram), 0);
    e.dispatch(effSetProgram, 0, 1);
    EXPECT_EQ(e.dispatch(effGetProgram), 0);
    e.dispatch(effSetProgram, 0, -1);
    EXPECT_EQ(e.dispatch(effGetProgram), -1);
    EXPECT_EQ(e.text(effGetProgramName), "Default");
}

TEST_F(Module, ProgramNamesComeBackAsStoredAndLongOnesAreCutTo24)
{
    constexpr std::size_t kRoom = kVstMaxProgNameLen + 1;  // what a host gives for the name
    PluginInstance& e = create();
    // The lengths lie on both sides of the limit of 24. All go through one instance, so each name
    // must fully replace the one before; length 0 stores an empty name and does not bring back
    // "Default".
    for (std::size_t length : {0, 1, 2, 8, 16, 23, 24, 25, 31, 32, 1000}) {
        std::string name;
        for (std::size_t i = 0; i < length; ++i)
            name += static_cast<char>(i % 2 ? 0xE9 : 'a' + i % 26);  // 8-bit bytes pass as they are
        e.dispatch(effSetProgramName, 0, 0, name.data());
        // The host's room for the name, then a canary.
        unsigned char buffer[kRoom + 32];
        std::memset(buffer, kUntouched, sizeof buffer);
        e.dispatch(effGetProgramName, 0, 0, buffer);
        // For length 25, kept is 24: bytes 0 to 23 hold the name, byte 24 the terminator, and
        // bytes 25 to 56 must still be the canary. For length 8 the terminator is byte 8, and the
        // rest of the host's room stays untouched as well.
        const std::size_t kept = std::min(length, kRoom - 1);
        EXPECT_EQ(std::memcmp(buffer, name.data(), kept), 0) << length;
        EXPECT_EQ(buffer[kept], 0) << length;
        for (std::size_t i = kept + 1; i < sizeof buffer; ++i)
            ASSERT_EQ(buffer[i], kUntouched) << length << ", byte " << i;
        // Names by index are not offered: the request answers 0 and must not write over the buffer
        // that was just checked.
        EXPECT_EQ(e.dispatch(effGetProgramNameIndexed, 0, 0, buffer), 0);
        EXPECT_EQ(buffer[kept + 1], kUntouched);
    }
}

TEST_F(Module, UnterminatedProgramNameIsReadNoFurtherThanTheLongestName)
{
    const ombrel::test::GuardedPage page;
    ASSERT_TRUE(page.ready());
    // Reading a 25th byte, as a strlen on the name would, hits the guard page and faults, so an
    // overrun cannot go unnoticed.
    char* name = page.end() - kVstMaxProgNameLen;  // 24 bytes without a zero, then the guard page
    std::memset(name, 'x', kVstMaxProgNameLen);
    PluginInstance& e = create();
    e.dispatch(effSetProgramName, 0, 0, name);
    EXPECT_EQ(e.text(effGetProgramName), std::string(kVstMaxProgNameLen, 'x'));
}

TEST_F(Module, ParameterAtAnyIndexIsTheOneGain)
{
    PluginInstance& e = create();
    EXPECT_EQ(e.parameter(0), 1.0f);
    EXPECT_EQ(e.parameter(99), 1.0f);
    const struct {
        std::int32_t index;
        float value;
        const char* display;
    } cases[] = {
        {0, 0.5f, "-6.02060"}, {3, 1.5f, "3.521825"}, {-1, -0.5f, "-oo"},
        {1, 0.0f, "-oo"},      {7, 1.0f, "0.000000"}, {0, NAN, "nan"},
        {0, INFINITY, "+oo"},
    };
    // Setting at one index, reading at 7 and asking for the display at the next index shows that
    // all of them reach the same value. Nothing is clamped here: 1.5, -0.5 and infinity are stored
    // as given, and a gain of 0 or below displays as "-oo".
    for (const auto& c : cases) {
        e.setParameter(c.index, c.value);
        const float stored = e.parameter(7);
        // Compares bytes because the NaN row would fail an == even against itself.
        EXPECT_EQ(std::memcmp(&stored, &c.value, sizeof stored), 0) << c.value;
        EXPECT_EQ(e.text(effGetParamDisplay, c.index + 1), c.display);
        EXPECT_EQ(e.text(effGetParamName, c.index), "Gain");
        EXPECT_EQ(e.text(effGetParamLabel, c.index), "dB");
    }
    // The one call is the version query made by create().
    EXPECT_EQ(host().callCount(), 1u);  // no automation report, ever
}

TEST_F(Module, GainScalesTheFilteredSignalWithItsSign)
{
    std::vector<float> impulse(64, 0.0f);
    impulse[0] = 1.0f;
    PluginInstance& unity = create();
    PluginInstance& inverted = create();
    inverted.setParameter(0, -0.5f);
    // Exact equality is a fair demand: multiplying by -0.5 changes only the sign and exponent of a
    // normal float, so no rounding comes in.
    const std::vector<float> a = renderLeft(unity, impulse), b = renderLeft(inverted, impulse);
    for (std::size_t i = 0; i < a.size(); ++i)
        EXPECT_EQ(b[i], a[i] * -0.5f);
}

TEST_F(Module, ProcessEntriesAgreeAndInstancesAreIndependent)
{
    std::vector<float> signal(2000);
    for (std::size_t i = 0; i < signal.size(); ++i)
        signal[i] = std::sin(0.01f * static_cast<float>(i * i % 977));
    PluginInstance& a = create();
    PluginInstance& b = create();
    PluginInstance& c = create();
    b.dispatch(effSetProgramName, 0, 0, const_cast<char*>("Other"));
    EXPECT_EQ(a.text(effGetProgramName), "Default");
    renderLeft(b, signal);  // b's history must not reach a

    // The outputs start at 0.25. Since they must end up equal to a replacing render bit for bit,
    // the process entry has to overwrite them and not add to them.
    std::vector<float> left = signal, right = signal, outLeft(2000, 0.25f), outRight(2000, 0.25f);
    float* in[] = {left.data(), right.data()};
    float* out[] = {outLeft.data(), outRight.data()};
    a.effect()->process(a.effect(), in, out, 2000);  // the accumulating entry itself
    // Uses c, which has rendered nothing yet; a second render through a would start from the
    // filter history of the first.
    const std::vector<float> replaced = renderLeft(c, signal);
    EXPECT_EQ(std::memcmp(outLeft.data(), replaced.data(), 2000 * sizeof(float)), 0);
    close(b);
    EXPECT_EQ(a.dispatch(effGetVendorVersion), 1000);
}

TEST_F(Module, SpeakerArrangementSlotsAreSetToNoneAndMissingOnesSkipped)
{
    PluginInstance& e = create();
    // Each slot starts out pointing at itself, so a null afterwards can only have been written by
    // the module. The input slot's address travels in value and the output slot's in ptr; with
    // value 0 the output must still be set.
    void* input = &input;
    void* output = &output;
    EXPECT_EQ(e.dispatch(effGetSpeakerArrangement, 0, reinterpret_cast<std::intptr_t>(&input),
                       &output), 0);
    EXPECT_EQ(input, nullptr);
    EXPECT_EQ(output, nullptr);
    output = &output;
    EXPECT_EQ(e.dispatch(effGetSpeakerArrangement, 0, 0, &output), 0);
    EXPECT_EQ(output, nullptr);
    EXPECT_EQ(e.dispatch(effGetSpeakerArrangement, 0, 0, nullptr), 0);
}

TEST_F(Module, ManyOpenCloseCyclesAndManyLiveInstancesLeaveNoMemoryBehind)
{
    std::vector<AEffect*> sorted;
    // Reserved before the first measurement, and clear() keeps the capacity, so the vector itself
    // never shifts the heap figures.
    sorted.reserve(1000);
    // Four rounds of 25,000 open/close cycles and then 1,000 instances alive at
    // once. The first round may leave the allocator's caches filled; after
    // that, the heap must be back at the same size at the end of every round.
    std::optional<std::size_t> steady;
    for (int round = 0; round < 4; ++round) {
        for (int i = 0; i < 25000; ++i) {
            PluginInstance e(*module);
            // The count is reset before close(), so a host call made while closing would turn up
            // here as 2 in the next cycle.
            ASSERT_EQ(host().callCount(), 1u);
            host().reset();
            ASSERT_EQ(e.close(), 1);
        }

        const std::optional<std::size_t> idle = heapInUse();
        for (int i = 0; i < 1000; ++i)
            create();
        EXPECT_EQ(host().callCount(), 1000u);
        host().reset();
        sorted.clear();
        for (const auto& instance : open)
            sorted.push_back(instance->effect());
        // Once sorted, two instances sharing a record would stand side by side, where
        // adjacent_find sees them.
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
        if (idle) {  // each instance has its own record
            // Also proves the gauge: if heapInUse() did not count the module's allocations, the
            // equal sizes checked below would mean nothing.
            EXPECT_GE(heapInUse().value_or(0), *idle + 1000 * sizeof(AEffect));
        }
        for (auto instance = open.rbegin(); instance != open.rend(); ++instance)
            close(**instance);

        // Where heapInUse() gives no figure, both sides are empty optionals and compare equal.
        if (round == 0)
            steady = heapInUse();
        else
            EXPECT_EQ(heapInUse(), steady) << "round " << round;
    }
}

// What a host that scans for plug-ins does with the module: load it, create
// an instance, close it and unload the module.
void loadOpenCloseAndUnload()
{
    // Declared before the instance and so destroyed after it; the module's code must still be
    // loaded when the instance goes.
    const PluginModule module(OMBREL_MODULE_PATH);
    PluginInstance e(module);
    ASSERT_EQ(e.close(), 1);
}

// Hosts that scan for plug-ins load and unload a module many times. The C
// library keeps a few hundred bytes of its own bookkeeping over the first
// rounds; anything the module left behind would cost tens of kilobytes a round.
TEST(ModuleLoading, LoadingAndUnloadingTheModuleLeavesNoMemoryBehind)
{
    // The baseline is taken after the first round, which leaves one-time costs out. The allowance
    // is 1024 * 16 = 16,384 bytes for all later rounds together.
    constexpr int kRounds = 16;
    std::optional<std::size_t> first;
    for (int round = 0; round < kRounds; ++round) {
        ASSERT_NO_FATAL_FAILURE(loadOpenCloseAndUnload());
        if (round == 0)
            first = heapInUse();
    }
    if (first) {
        EXPECT_LE(heapInUse().value_or(0), *first + 1024 * kRounds);
    }
}

#if defined(_WIN32)
// The committed private memory of the process: its heaps and every other
// private allocation. (Wine keeps no useful count in GetProcessMemoryInfo.)
long long committedPrivateBytes()
{
    long long total = 0;
    MEMORY_BASIC_INFORMATION region;
    // Walks the address space region by region, each step starting where the last region ends.
    // Past the last address a process may use, VirtualQuery returns 0, which ends the loop.
    for (const char* address = nullptr; VirtualQuery(address, &region, sizeof region) == sizeof region;
         address = static_cast<const char*>(region.BaseAddress) + region.RegionSize)
        if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE)
            total += static_cast<long long>(region.RegionSize);
    return total;
}

// The DLL carries its own C++ runtime, which takes memory of its own when it
// is loaded; unloading the DLL must give it back.
TEST(ModuleLoading, LoadingAndUnloadingTheDllLeavesNoMemoryBehind)
{
    // The baseline is read after the tenth cycle, once first-time allocations are done. A single
    // leftover of 65,536 bytes comes to 218 per cycle and passes, while one 4,096-byte page lost
    // in every cycle fails.
    constexpr int kSettling = 10, kCycles = 300;
    long long settled = 0;
    for (int cycle = 0; cycle < kSettling + kCycles; ++cycle) {
        ASSERT_NO_FATAL_FAILURE(loadOpenCloseAndUnload());
        if (cycle + 1 == kSettling)
            settled = committedPrivateBytes();
    }
    const long long perCycle = (committedPrivateBytes() - settled) / kCycles;
    RecordProperty("bytes per cycle", static_cast<int>(perCycle));
    EXPECT_LT(perCycle, 1024) << "bytes per load and unload";
}
#endif
