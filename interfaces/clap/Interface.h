#pragma once

// Our declarations of the CLAP interface that a stereo effect and its host
// share: the module's entry, the plug-in factory, the descriptor, the host
// and plug-in records, process with its audio buffers and events, and the
// byte streams of saved state. Plain C layouts, 64-bit targets; each
// static_assert holds a record to its size in the interface.

#include <cstddef>
#include <cstdint>

namespace ombrel::clap {

struct Version {
    std::uint32_t major, minor, revision;
};

// The interface level both sides of this project speak.
inline constexpr Version kInterfaceVersion = {1, 2, 0};

// Every 1.x version can talk to every other one; 0.x were trials.
constexpr bool isCompatible(Version v) { return v.major >= 1; }

using Id = std::uint32_t;
inline constexpr Id kInvalidId = 0xFFFFFFFF;

struct Host;
struct Plugin;
struct Process;

struct PluginEntry {
    Version version;
    bool (*init)(const char* pluginPath);
    void (*deinit)();
    const void* (*getFactory)(const char* factoryId);
};

inline constexpr char kPluginFactoryId[] = "clap.plugin-factory";

struct PluginDescriptor {
    Version version;
    const char* id;
    const char* name;
    const char* vendor;
    const char* url;
    const char* manualUrl;
    const char* supportUrl;
    const char* versionText;
    const char* description;
    const char* const* features;  // ends with a null pointer
};

struct PluginFactory {
    std::uint32_t (*getPluginCount)(const PluginFactory* factory);
    const PluginDescriptor* (*getPluginDescriptor)(const PluginFactory* factory, std::uint32_t index);
    const Plugin* (*createPlugin)(const PluginFactory* factory, const Host* host, const char* pluginId);
};

struct Host {
    Version version;
    void* hostData;
    const char* name;
    const char* vendor;
    const char* url;
    const char* versionText;
    const void* (*getExtension)(const Host* host, const char* extensionId);
    void (*requestRestart)(const Host* host);
    void (*requestProcess)(const Host* host);
    void (*requestCallback)(const Host* host);
};

using ProcessStatus = std::int32_t;
inline constexpr ProcessStatus kProcessError = 0;
inline constexpr ProcessStatus kProcessContinue = 1;

struct Plugin {
    const PluginDescriptor* desc;
    void* pluginData;
    bool (*init)(const Plugin* plugin);
    void (*destroy)(const Plugin* plugin);
    bool (*activate)(const Plugin* plugin, double sampleRate, std::uint32_t minFrames, std::uint32_t maxFrames);
    void (*deactivate)(const Plugin* plugin);
    bool (*startProcessing)(const Plugin* plugin);
    void (*stopProcessing)(const Plugin* plugin);
    void (*reset)(const Plugin* plugin);
    ProcessStatus (*process)(const Plugin* plugin, const Process* process);
    const void* (*getExtension)(const Plugin* plugin, const char* extensionId);
    void (*onMainThread)(const Plugin* plugin);
};

// Events: a header, then the type's own fields; `size` covers both.
struct EventHeader {
    std::uint32_t size;
    std::uint32_t time;  // frame within the block
    std::uint16_t spaceId;
    std::uint16_t type;
    std::uint32_t flags;
};

inline constexpr std::uint16_t kCoreEventSpace = 0;
inline constexpr std::uint16_t kEventParamValue = 5;

struct ParamValueEvent {
    EventHeader header;
    Id paramId;
    void* cookie;
    std::int32_t noteId;
    std::int16_t portIndex;
    std::int16_t channel;
    std::int16_t key;
    double value;
};

struct InputEvents {
    void* ctx;
    std::uint32_t (*size)(const InputEvents* list);
    const EventHeader* (*get)(const InputEvents* list, std::uint32_t index);
};

struct OutputEvents {
    void* ctx;
    bool (*tryPush)(const OutputEvents* list, const EventHeader* event);
};

struct AudioBuffer {
    float** data32;
    double** data64;
    std::uint32_t channelCount;
    std::uint32_t latency;
    std::uint64_t constantMask;  // bit c: channel c holds one value throughout
};

struct Process {
    std::int64_t steadyTime;
    std::uint32_t framesCount;
    const void* transport;
    const AudioBuffer* audioInputs;
    AudioBuffer* audioOutputs;
    std::uint32_t audioInputsCount;
    std::uint32_t audioOutputsCount;
    const InputEvents* inEvents;
    const OutputEvents* outEvents;
};

// read and write return the bytes they moved, which may be fewer than asked;
// read returns 0 at the end and both return -1 on an error.
struct InputStream {
    void* ctx;
    std::int64_t (*read)(const InputStream* stream, void* buffer, std::uint64_t size);
};

struct OutputStream {
    void* ctx;
    std::int64_t (*write)(const OutputStream* stream, const void* buffer, std::uint64_t size);
};

static_assert(sizeof(void*) == 8, "the layouts below are those of 64-bit targets");
static_assert(sizeof(PluginEntry) == 40);
static_assert(sizeof(PluginDescriptor) == 88);
static_assert(sizeof(Host) == 88);
static_assert(sizeof(Plugin) == 96);
static_assert(sizeof(EventHeader) == 16);
static_assert(sizeof(ParamValueEvent) == 56 && offsetof(ParamValueEvent, value) == 48);
static_assert(sizeof(AudioBuffer) == 32);
static_assert(sizeof(Process) == 64);
static_assert(offsetof(PluginEntry, init) == 16 && offsetof(Plugin, init) == 16 && offsetof(Plugin, process) == 72);
static_assert(offsetof(Host, getExtension) == 56 && offsetof(PluginDescriptor, features) == 80);
static_assert(offsetof(AudioBuffer, channelCount) == 16 && offsetof(AudioBuffer, constantMask) == 24);
static_assert(offsetof(Process, framesCount) == 8 && offsetof(Process, audioInputs) == 24 &&
              offsetof(Process, audioInputsCount) == 40 && offsetof(Process, inEvents) == 48);

}  // namespace ombrel::clap
