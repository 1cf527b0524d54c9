// Drives fresh instances through the record with any sequence of host
// requests: dispatcher calls with any opcode and operands, each with a buffer
// of the size the interface gives for that request (or none), interleaved
// with parameter sets and reads and small process calls. Checks that the
// record never changes, that every request answers as its row says, that a
// request writes only its text and nothing after the zero byte, that
// requests which take no buffer leave it alone, and that the gain reads back
// bit for bit.
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

#include "fuzz/ByteReader.h"
#include "fuzz/DisplayText.h"
#include "fuzz/HostBuffer.h"
#include "fuzz/LoadedModule.h"
#include "interfaces/vst2/EffectRecord.h"
#include "interfaces/vst2/Opcodes.h"

using namespace ombrel::vst2;

using namespace ombrel::fuzz;

namespace {

// What the host's `ptr` points at for a request.
enum class Buffer {
    opaque,     // data the effect must neither read as text nor write
    textIn,     // a terminated text from the host
    textOut,    // room for a text of at most size - 1 characters
    slots,      // effGetSpeakerArrangement: value and ptr are pointer slots
};

struct Request {
    Buffer buffer;
    std::size_t size;
};

Request requestFor(std::int32_t opcode)
{
    switch (opcode) {
    case effSetProgramName: return {Buffer::textIn, kVstMaxProgNameLen + 1};
    case effGetProgramName: return {Buffer::textOut, kVstMaxProgNameLen + 1};
    case effGetParamLabel:
    case effGetParamDisplay:
    case effGetParamName: return {Buffer::textOut, kVstMaxParamStrLen + 1};
    case effGetEffectName: return {Buffer::textOut, kVstMaxEffectNameLen + 1};
    case effGetVendorString: return {Buffer::textOut, kVstMaxVendorStrLen + 1};
    case effGetProductString: return {Buffer::textOut, kVstMaxProductStrLen + 1};
    case effString2Parameter:
    case effCanDo: return {Buffer::textIn, 64};
    case effGetSpeakerArrangement: return {Buffer::slots, sizeof(void*)};
    default: return {Buffer::opaque, 64};
    }
}

// The answer of each row, whatever the operands and whether or not a buffer
// came with the request; `program` is the current program number.
std::intptr_t answerOf(std::int32_t opcode, std::intptr_t value, std::int32_t program)
{
    switch (opcode) {
    case effGetProgram: return program;
    case effIdentify: return 0x4E764566;
    case effCanBeAutomated:
    case effGetNumProgramCategories:
    case effConnectInput:
    case effConnectOutput:
    case effGetPlugCategory:
    case effSetBlockSizeAndSampleRate:
    case effGetEffectName:
    case effGetVendorString:
    case effGetProductString:
    case effKeysRequired: return 1;
    case effGetVendorVersion: return 1000;
    case effGetVstVersion: return 2300;
    case effGetCurrentMidiProgram: return -1;
    case effSetTotalSampleToProcess: return static_cast<std::int32_t>(value);
    default: return 0;
    }
}

class Session {
public:
    Session() { open(); }
    ~Session() { close(); }

    void run(ByteReader& input)
    {
        while (!input.empty()) {
            switch (input.u8() % 9) {
            case 0:
            case 1:
            case 2: dispatch(input, input.u8() % 80 - 1); break;  // -1 to 78
            case 3: dispatch(input, input.i32()); break;
            case 4: setParameter(input); break;
            case 5: getParameter(input); break;
            case 6:
            case 7: process(input); break;
            case 8: setHostFloatingPointMode(input); break;
            }
            require(std::memcmp(effect_, &record_, sizeof record_) == 0,
                    "nothing writes to the record after main");
        }
    }

private:
    void open()
    {
        effect_ = LoadedModule::create();
        std::memcpy(&record_, effect_, sizeof record_);
        gain_ = 1.0f;
        program_ = 0;
    }
    void close() { LoadedModule::close(effect_); }

    void dispatch(ByteReader& input, std::int32_t opcode)
    {
        const std::int32_t index = input.i32();
        std::intptr_t value = input.word();
        const float opt = input.f32();
        const std::uint8_t shape = input.u8();
        const bool noBuffer = shape % 8 == 0;  // the host's mistake: no buffer at all
        const Request request = requestFor(opcode);

        if (opcode == effClose) {
            close();
            open();
            return;
        }

        HostBuffer buffer(request.size);
        void* ptr = noBuffer ? nullptr : buffer.data();
        void* valueSlot = &valueSlot;
        void* ptrSlot = &ptrSlot;
        if (request.buffer == Buffer::textIn) {
            input.bytes(buffer.data(), buffer.size() - 1);
            buffer.data()[shape % buffer.size()] = 0;
            buffer.data()[buffer.size() - 1] = 0;
            buffer.keep();
        } else if (request.buffer == Buffer::slots) {
            ptr = shape & 1 ? &ptrSlot : nullptr;
            value = shape & 2 ? reinterpret_cast<std::intptr_t>(&valueSlot) : 0;
        }

        const std::intptr_t answer = effect_->dispatcher(effect_, opcode, index, value, ptr, opt);

        require(answer == answerOf(opcode, value, program_), "every request answers as its row says");
        if (opcode == effSetProgram && static_cast<std::int32_t>(value) < 1)
            program_ = static_cast<std::int32_t>(value);
        switch (request.buffer) {
        case Buffer::opaque:
        case Buffer::textIn:
            require(buffer.untouched(), "a request that takes no text back writes nothing");
            break;
        case Buffer::textOut:
            if (noBuffer)
                break;
            require(buffer.textLength() < buffer.size(), "a text fits its documented room");
            require(buffer.untouchedFrom(buffer.textLength() + 1),
                    "nothing is written after a text's zero byte");
            if (opcode == effGetParamDisplay)
                requireDisplayTextOf(gain_, buffer.text());
            break;
        case Buffer::slots:
            require(ptrSlot == (ptr ? nullptr : &ptrSlot), "the output slot is set to none");
            require(valueSlot == (value ? nullptr : &valueSlot), "the input slot is set to none");
            break;
        }
    }

    void setParameter(ByteReader& input)
    {
        const std::int32_t index = input.i32();
        gain_ = input.f32();
        effect_->setParameter(effect_, index, gain_);
    }

    void getParameter(ByteReader& input)
    {
        const float read = effect_->getParameter(effect_, input.i32());
        require(std::bit_cast<std::uint32_t>(read) == std::bit_cast<std::uint32_t>(gain_),
                "the gain reads back bit for bit");
    }

    void process(ByteReader& input)
    {
        const std::uint8_t shape = input.u8();
        std::int32_t frames = shape % 65;
        if (shape >= 0xF0)
            frames = input.i32() | (1 << 31);  // a negative count
        const std::size_t length = frames > 0 ? static_cast<std::size_t>(frames) : 1;
        HostBuffer in1(length * sizeof(float)), in2(length * sizeof(float));
        HostBuffer out1(length * sizeof(float)), out2(length * sizeof(float));
        if (frames > 0) {
            input.bytes(in1.data(), in1.size());
            input.bytes(in2.data(), in2.size());
        }
        float* inputs[] = {reinterpret_cast<float*>(in1.data()),
                           reinterpret_cast<float*>(in2.data())};
        float* outputs[] = {reinterpret_cast<float*>(out1.data()),
                            reinterpret_cast<float*>(out2.data())};
        switch (shape / 65 % 3) {
        case 1: outputs[0] = inputs[0]; outputs[1] = inputs[1]; break;  // in place
        case 2: outputs[0] = inputs[1]; outputs[1] = inputs[0]; break;  // crossed
        default: break;
        }
        in1.keep();
        in2.keep();
        if (shape & 0x80)
            effect_->process(effect_, inputs, outputs, frames);
        else
            effect_->processReplacing(effect_, inputs, outputs, frames);
        if (frames <= 0)
            require(in1.untouched() && in2.untouched() && out1.untouched() && out2.untouched(),
                    "an empty block touches no buffer");
    }

    void setHostFloatingPointMode([[maybe_unused]] ByteReader& input)
    {
#if defined(__x86_64__) || defined(__i386__)
        // Any rounding, flush-to-zero and denormals-are-zero; exceptions stay masked.
        _mm_setcsr(0x1F80u | (input.u8() & 0x7u) << 13 | (input.u8() & 1u) << 6);
#endif
    }

    AEffect* effect_ = nullptr;
    AEffect record_;
    float gain_ = 1.0f;
    std::int32_t program_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    LoadedModule::load(OMBREL_MODULE_PATH);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
#if defined(__x86_64__) || defined(__i386__)
    const unsigned hostMode = _mm_getcsr();
#endif
    {
        ByteReader input(data, size);
        Session session;
        session.run(input);
    }
#if defined(__x86_64__) || defined(__i386__)
    _mm_setcsr(hostMode);
#endif
    return 0;
}
