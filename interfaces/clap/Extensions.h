/*
 * Lays out the extensions as tables of C function pointers, which one side gets from the other's
 * getExtension by ID and then calls directly. A table holds no state, so each function takes the
 * plug-in or host record first. The order of fields is part of the binary interface.
 */
#pragma once

// Our declarations of the CLAP extensions this effect offers (audio ports,
// parameters, state, latency) and of the host's parameter extension, which
// it calls after loading a state.

#include <cstdint>

#include "interfaces/clap/Interface.h"

namespace ombrel::clap {

inline constexpr char kExtAudioPorts[] = "clap.audio-ports";
inline constexpr char kExtParams[] = "clap.params";
inline constexpr char kExtState[] = "clap.state";
inline constexpr char kExtLatency[] = "clap.latency";

inline constexpr std::uint32_t kAudioPortIsMain = 1;
inline constexpr char kPortStereo[] = "stereo";

struct AudioPortInfo {
    Id id;
    char name[256];
    std::uint32_t flags;
    std::uint32_t channelCount;
    const char* portType;
    // The port of the other direction that can share this one's buffer, or kInvalidId for none.
    Id inPlacePair;
};

struct PluginAudioPorts {
    std::uint32_t (*count)(const Plugin* plugin, bool isInput);
    bool (*get)(const Plugin* plugin, std::uint32_t index, bool isInput, AudioPortInfo* info);
};

inline constexpr std::uint32_t kParamIsAutomatable = 1u << 5;

struct ParamInfo {
    Id id;
    std::uint32_t flags;
    // The plug-in's own pointer, which the host may send back in ParamValueEvent to spare a lookup
    // by ID.
    void* cookie;
    char name[256];
    char module[1024];
    double minValue;
    double maxValue;
    double defaultValue;
};

struct PluginParams {
    std::uint32_t (*count)(const Plugin* plugin);
    bool (*getInfo)(const Plugin* plugin, std::uint32_t paramIndex, ParamInfo* info);
    bool (*getValue)(const Plugin* plugin, Id paramId, double* value);
    bool (*valueToText)(const Plugin* plugin, Id paramId, double value, char* buffer, std::uint32_t capacity);
    bool (*textToValue)(const Plugin* plugin, Id paramId, const char* text, double* value);
    // Carries parameter events when no block is processed; it must not run at the same time as
    // process.
    void (*flush)(const Plugin* plugin, const InputEvents* in, const OutputEvents* out);
};

inline constexpr std::uint32_t kParamRescanValues = 1;

struct HostParams {
    void (*rescan)(const Host* host, std::uint32_t flags);
    void (*clear)(const Host* host, Id paramId, std::uint32_t flags);
    void (*requestFlush)(const Host* host);
};

struct PluginState {
    bool (*save)(const Plugin* plugin, const OutputStream* stream);
    bool (*load)(const Plugin* plugin, const InputStream* stream);
};

struct PluginLatency {
    std::uint32_t (*get)(const Plugin* plugin);
};

// The fields up to channelCount take 268 bytes, padded to 272 for the pointer; inPlacePair ends at
// 284, padded to 288.
static_assert(sizeof(AudioPortInfo) == 288);
static_assert(sizeof(ParamInfo) == 1320);

}  // namespace ombrel::clap
