/*
 * Declares the interfaces and plain records by which a host configures a processor and streams
 * audio through it. The host negotiates buses and sample format, hands over a ProcessSetup,
 * activates the component, and then passes one ProcessData per block to process. That record
 * points to the block's audio buffers and to parameter changes, which are grouped into one queue
 * of timed points per parameter. Component and processor are separate interfaces, reached from
 * each other through queryInterface. Records and method order are shared memory layout, so a field
 * or method can't be moved without breaking the other side.
 */
#pragma once

// The component and its audio processor: buses, activation, state, the
// process call and the parameter changes it carries.

#include <cstddef>

#include "interfaces/vst3/InterfaceBasics.h"

namespace ombrel::vst3 {

enum MediaType : std::int32_t { kAudio = 0, kEvent = 1 };
enum BusDirection : std::int32_t { kInput = 0, kOutput = 1 };
enum BusType : std::int32_t { kMain = 0, kAux = 1 };
enum IoMode : std::int32_t { kSimple = 0, kAdvanced = 1, kOfflineProcessing = 2 };
enum ProcessMode : std::int32_t { kRealtime = 0, kPrefetch = 1, kOffline = 2 };
enum SampleSize : std::int32_t { kSample32 = 0, kSample64 = 1 };

inline constexpr SpeakerArrangement kSpeakerL = 1 << 0;
inline constexpr SpeakerArrangement kSpeakerR = 1 << 1;
// An arrangement has one bit per speaker, so stereo is 1 | 2 = 3 and its channel count is the
// number of set bits.
inline constexpr SpeakerArrangement kStereo = kSpeakerL | kSpeakerR;

// getTailSamples: no tail, or one that never ends.
inline constexpr std::uint32_t kNoTail = 0;
inline constexpr std::uint32_t kInfiniteTail = 0xFFFFFFFF;

struct BusInfo {
    enum Flags : std::uint32_t { kDefaultActive = 1, kIsControlVoltage = 2 };
    std::int32_t mediaType;
    std::int32_t direction;
    std::int32_t channelCount;
    String128 name;
    std::int32_t busType;
    std::uint32_t flags;
};

struct RoutingInfo {
    std::int32_t mediaType;
    std::int32_t busIndex;
    std::int32_t channel;
};

struct ProcessSetup {
    std::int32_t processMode;
    std::int32_t symbolicSampleSize;
    std::int32_t maxSamplesPerBlock;
    double sampleRate;
};

struct AudioBusBuffers {
    std::int32_t numChannels;
    // One bit per channel, the lowest for channel 0: in a stereo bus, 3 marks both channels as
    // silent.
    std::uint64_t silenceFlags;
    // The two pointers share the same eight bytes. ProcessData::symbolicSampleSize tells which one
    // is valid, and reading the other would take floats for doubles or the reverse.
    union {
        float** channelBuffers32;
        double** channelBuffers64;
    };
};

class IParamValueQueue : public FUnknown {
public:
    virtual ParamID getParameterId() = 0;
    virtual std::int32_t getPointCount() = 0;
    // The index runs from 0 to getPointCount() - 1, and sampleOffset counts frames from the start
    // of the current block, not from the start of the stream.
    virtual tresult getPoint(std::int32_t index, std::int32_t* sampleOffset, ParamValue* value) = 0;
    virtual tresult addPoint(std::int32_t sampleOffset, ParamValue value, std::int32_t* index) = 0;

    static constexpr Uid iid = uidOf(0x01263A18, 0xED074F6F, 0x98C9D356, 0x4686F9BA);

protected:
    ~IParamValueQueue() = default;
};

class IParameterChanges : public FUnknown {
public:
    virtual std::int32_t getParameterCount() = 0;
    virtual IParamValueQueue* getParameterData(std::int32_t index) = 0;
    virtual IParamValueQueue* addParameterData(const ParamID* id, std::int32_t* index) = 0;

    static constexpr Uid iid = uidOf(0xA4779663, 0x0BB64A56, 0xB44384A8, 0x466FEB9D);

protected:
    ~IParameterChanges() = default;
};

class IEventList;      // never used: the plug-in has no event bus
struct ProcessContext;  // never read: the effect needs no transport

struct ProcessData {
    std::int32_t processMode;
    std::int32_t symbolicSampleSize;
    std::int32_t numSamples;
    std::int32_t numInputs;
    std::int32_t numOutputs;
    AudioBusBuffers* inputs;
    AudioBusBuffers* outputs;
    IParameterChanges* inputParameterChanges;
    IParameterChanges* outputParameterChanges;
    // The event pointers must stay although nothing uses them: without these two, processContext
    // would move from offset 72 to 56 and the record would no longer match the other side's.
    IEventList* inputEvents;
    IEventList* outputEvents;
    ProcessContext* processContext;
};

// These sizes hold with 8-byte pointers and 8-byte alignment. In ProcessData the five 32-bit
// fields end at 20, four bytes of padding bring inputs to 24, and seven pointers from there end at
// 80.
static_assert(sizeof(BusInfo) == 276 && sizeof(RoutingInfo) == 12 && sizeof(ProcessSetup) == 24 &&
              sizeof(AudioBusBuffers) == 24 && sizeof(ProcessData) == 80);
static_assert(offsetof(BusInfo, name) == 12 && offsetof(BusInfo, busType) == 268 && offsetof(BusInfo, flags) == 272);
// Three 32-bit fields end at 12, and the double's alignment moves it on to 16.
static_assert(offsetof(ProcessSetup, sampleRate) == 16);
static_assert(offsetof(AudioBusBuffers, silenceFlags) == 8 && offsetof(AudioBusBuffers, channelBuffers32) == 16);
static_assert(offsetof(ProcessData, numOutputs) == 16 && offsetof(ProcessData, inputs) == 24 &&
              offsetof(ProcessData, outputs) == 32 && offsetof(ProcessData, inputParameterChanges) == 40 &&
              offsetof(ProcessData, outputParameterChanges) == 48 && offsetof(ProcessData, processContext) == 72);

class IComponent : public IPluginBase {
public:
    // The caller provides room for 16 bytes, the size of a Uid; no terminator is written or
    // expected.
    virtual tresult getControllerClassId(char* classId) = 0;
    virtual tresult setIoMode(std::int32_t mode) = 0;
    virtual std::int32_t getBusCount(std::int32_t type, std::int32_t direction) = 0;
    virtual tresult getBusInfo(std::int32_t type, std::int32_t direction, std::int32_t index, BusInfo* info) = 0;
    virtual tresult getRoutingInfo(RoutingInfo* in, RoutingInfo* out) = 0;
    virtual tresult activateBus(std::int32_t type, std::int32_t direction, std::int32_t index, TBool state) = 0;
    virtual tresult setActive(TBool state) = 0;
    virtual tresult setState(IBStream* state) = 0;
    virtual tresult getState(IBStream* state) = 0;

    static constexpr Uid iid = uidOf(0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802);

protected:
    ~IComponent() = default;
};

// Derives from FUnknown separately from IComponent. An object that implements both therefore has
// two FUnknown bases, and a conversion to FUnknown* must name the one it goes through.
class IAudioProcessor : public FUnknown {
public:
    virtual tresult setBusArrangements(SpeakerArrangement* inputs, std::int32_t numIns,
                                       SpeakerArrangement* outputs, std::int32_t numOuts) = 0;
    virtual tresult getBusArrangement(std::int32_t direction, std::int32_t index,
                                      SpeakerArrangement* arrangement) = 0;
    // The answer is a result code, not a truth value: kResultTrue is 0 and kResultFalse is 1, so
    // callers must compare it with kResultTrue. Testing it as a bool would turn the answer round.
    virtual tresult canProcessSampleSize(std::int32_t symbolicSampleSize) = 0;
    virtual std::uint32_t getLatencySamples() = 0;
    virtual tresult setupProcessing(ProcessSetup* setup) = 0;
    virtual tresult setProcessing(TBool state) = 0;
    virtual tresult process(ProcessData* data) = 0;
    virtual std::uint32_t getTailSamples() = 0;

    static constexpr Uid iid = uidOf(0x42043F99, 0xB7DA453C, 0xA569E79D, 0x9AAEC33D);

protected:
    ~IAudioProcessor() = default;
};

// What a processor needs the host to fill in its blocks' ProcessContext, as
// bit flags; 0 asks for nothing.
class IProcessContextRequirements : public FUnknown {
public:
    virtual std::uint32_t getProcessContextRequirements() = 0;

    static constexpr Uid iid = uidOf(0x2A654303, 0xEF764E3D, 0x95B5FE83, 0x730EF6D0);

protected:
    ~IProcessContextRequirements() = default;
};

}  // namespace ombrel::vst3
