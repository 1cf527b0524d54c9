#pragma once

// The basic types, result codes and interface IDs of our VST 3 interface
// layer, shared by the plug-in (formats/vst3) and the hosts (hosts/vst3).
// Interfaces are classes of pure virtual functions, in the slot order hosts
// and plug-ins agree on; nothing here may change size or order.

#include <cstdint>
#include <cstring>

#if defined(_WIN32) && !defined(_WIN64)
#error "32-bit Windows needs __stdcall on every interface method: not supported"
#endif

namespace ombrel::vst3 {

using tresult = std::int32_t;
using TBool = std::uint8_t;
using char16 = char16_t;
using String128 = char16[128];
using ParamID = std::uint32_t;
using ParamValue = double;
using SpeakerArrangement = std::uint64_t;

#if defined(_WIN32)
// COM's HRESULTs on Windows.
inline constexpr tresult kNoInterface = static_cast<tresult>(0x80004002);
inline constexpr tresult kResultOk = 0;
inline constexpr tresult kResultTrue = 0;
inline constexpr tresult kResultFalse = 1;
inline constexpr tresult kInvalidArgument = static_cast<tresult>(0x80070057);
inline constexpr tresult kNotImplemented = static_cast<tresult>(0x80004001);
inline constexpr tresult kInternalError = static_cast<tresult>(0x80004005);
inline constexpr tresult kNotInitialized = static_cast<tresult>(0x8000FFFF);
inline constexpr tresult kOutOfMemory = static_cast<tresult>(0x8007000E);
#else
inline constexpr tresult kNoInterface = -1;
inline constexpr tresult kResultOk = 0;
inline constexpr tresult kResultTrue = 0;
inline constexpr tresult kResultFalse = 1;
inline constexpr tresult kInvalidArgument = 2;
inline constexpr tresult kNotImplemented = 3;
inline constexpr tresult kInternalError = 4;
inline constexpr tresult kNotInitialized = 5;
inline constexpr tresult kOutOfMemory = 6;
#endif

// A class or interface ID: 16 bytes in memory, which the calls pass as a
// pointer to their first byte.
struct Uid {
    char bytes[16];

    bool matches(const char* other) const { return other && std::memcmp(bytes, other, sizeof bytes) == 0; }
};

// An ID written as four 32-bit words, laid out as this platform's hosts
// expect: on Windows like a COM GUID (the first word, then the two halves of
// the second, each little-endian), elsewhere all four words big-endian.
constexpr Uid uidOf(std::uint32_t w1, std::uint32_t w2, std::uint32_t w3, std::uint32_t w4)
{
    Uid uid{};
    const std::uint32_t words[] = {w1, w2, w3, w4};
    for (int w = 0; w < 4; ++w)
        for (int b = 0; b < 4; ++b)
            uid.bytes[4 * w + b] = static_cast<char>(words[w] >> (24 - 8 * b));
#if defined(_WIN32)
    const auto swap = [&uid](int a, int b) {
        const char t = uid.bytes[a];
        uid.bytes[a] = uid.bytes[b];
        uid.bytes[b] = t;
    };
    swap(0, 3), swap(1, 2), swap(4, 5), swap(6, 7);
#endif
    return uid;
}

class FUnknown {
public:
    virtual tresult queryInterface(const char* iid, void** object) = 0;
    virtual std::uint32_t addRef() = 0;
    virtual std::uint32_t release() = 0;

    static constexpr Uid iid = uidOf(0x00000000, 0x00000000, 0xC0000000, 0x00000046);

protected:
    ~FUnknown() = default;
};

class IPluginBase : public FUnknown {
public:
    virtual tresult initialize(FUnknown* context) = 0;
    virtual tresult terminate() = 0;

    static constexpr Uid iid = uidOf(0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625);

protected:
    ~IPluginBase() = default;
};

// A byte stream with one position for reading and writing. The count and
// result pointers may be null.
class IBStream : public FUnknown {
public:
    enum SeekMode : std::int32_t { kIBSeekSet = 0, kIBSeekCur = 1, kIBSeekEnd = 2 };

    virtual tresult read(void* buffer, std::int32_t bytes, std::int32_t* bytesRead) = 0;
    virtual tresult write(void* buffer, std::int32_t bytes, std::int32_t* bytesWritten) = 0;
    virtual tresult seek(std::int64_t position, std::int32_t mode, std::int64_t* result) = 0;
    virtual tresult tell(std::int64_t* position) = 0;

    static constexpr Uid iid = uidOf(0xC3BF6EA2, 0x30994752, 0x9B6BF990, 0x1EE33E9B);

protected:
    ~IBStream() = default;
};

}  // namespace ombrel::vst3
