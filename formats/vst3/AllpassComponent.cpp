#include "formats/vst3/AllpassComponent.h"

#include <algorithm>
#include <iterator>
#include <string_view>

#include "dsp/Bits.h"
#include "dsp/FloatingPointMode.h"
#include "effect/CopyText.h"
#include "effect/DecibelReading.h"
#include "effect/DecibelText.h"
#include "effect/HostValue.h"
#include "effect/Identity.h"
#include "effect/StereoChannels.h"
#include "formats/vst3/ComponentState.h"
#include "formats/vst3/PluginIdentity.h"

namespace ombrel::vst3 {

namespace {

static_assert(effect::kNumInputs == 2 && effect::kNumOutputs == 2, "one stereo bus each way");
static_assert(effect::kParameterMinimum == 0.0f && effect::kParameterMaximum == 1.0f,
              "normalized equals plain");

bool isStereoBusOf(std::int32_t type, std::int32_t direction, std::int32_t index)
{
    return type == kAudio && (direction == kInput || direction == kOutput) && index == 0;
}

// The gain's queue among a block's changes, if there is one.
IParamValueQueue* gainPoints(IParameterChanges* changes)
{
    const std::int32_t count = changes ? changes->getParameterCount() : 0;
    for (std::int32_t i = 0; i < count; ++i) {
        IParamValueQueue* queue = changes->getParameterData(i);
        if (queue && queue->getParameterId() == kGainId)
            return queue;
    }
    return nullptr;
}

// The stereo channels of a bus of 32-bit samples, or null.
float* const* stereoChannels(const AudioBusBuffers* bus, std::int32_t sampleSize)
{
    if (!bus || sampleSize != kSample32)
        return nullptr;
    return effect::stereoChannels(bus->channelBuffers32, bus->numChannels);
}

}  // namespace

tresult AllpassComponent::queryInterface(const char* iid, void** object)
{
    if (!object)
        return kInvalidArgument;
    void* answer = nullptr;
    if (FUnknown::iid.matches(iid) || IPluginBase::iid.matches(iid) || IComponent::iid.matches(iid))
        answer = static_cast<IComponent*>(this);
    else if (IAudioProcessor::iid.matches(iid))
        answer = static_cast<IAudioProcessor*>(this);
    else if (IProcessContextRequirements::iid.matches(iid))
        answer = static_cast<IProcessContextRequirements*>(this);
    else if (IEditController::iid.matches(iid))
        answer = static_cast<IEditController*>(this);
    *object = answer;
    if (!answer)
        return kNoInterface;
    addRef();
    return kResultOk;
}

std::uint32_t AllpassComponent::addRef()
{
    return references_.fetch_add(1, std::memory_order_relaxed) + 1;
}

std::uint32_t AllpassComponent::release()
{
    const std::uint32_t left = references_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0)
        delete this;
    return left;
}

tresult AllpassComponent::initialize(FUnknown*)
{
    return kResultOk;
}

tresult AllpassComponent::terminate()
{
    return kResultOk;
}

// Hosts find the controller in this object; there is no other class.
tresult AllpassComponent::getControllerClassId(char*)
{
    return kNotImplemented;
}

tresult AllpassComponent::setIoMode(std::int32_t)
{
    return kNotImplemented;
}

std::int32_t AllpassComponent::getBusCount(std::int32_t type, std::int32_t direction)
{
    return type == kAudio && (direction == kInput || direction == kOutput) ? 1 : 0;
}

tresult AllpassComponent::getBusInfo(std::int32_t type, std::int32_t direction, std::int32_t index, BusInfo* info)
{
    if (!info || !isStereoBusOf(type, direction, index))
        return kInvalidArgument;
    *info = {};
    info->mediaType = kAudio;
    info->direction = direction;
    info->channelCount = 2;
    effect::copyText(direction == kInput ? "Stereo In" : "Stereo Out", info->name, std::size(info->name));
    info->busType = kMain;
    info->flags = BusInfo::kDefaultActive;
    return kResultOk;
}

tresult AllpassComponent::getRoutingInfo(RoutingInfo*, RoutingInfo*)
{
    return kNotImplemented;
}

tresult AllpassComponent::activateBus(std::int32_t type, std::int32_t direction, std::int32_t index, TBool)
{
    return isStereoBusOf(type, direction, index) ? kResultOk : kInvalidArgument;
}

// Allocates nothing and locks nothing: it may come between two blocks.
tresult AllpassComponent::setActive(TBool state)
{
    if (state)
        restart_.store(true, std::memory_order_release);
    return kResultOk;
}

tresult AllpassComponent::setComponentStateOf(IBStream* state)
{
    const auto gain = ComponentState::read(state);
    if (!gain)
        return kResultFalse;
    parameter_.store(*gain);
    handedOver_.store(ombrel::bitCast<std::uint64_t>(*gain), std::memory_order_release);
    return kResultOk;
}

tresult AllpassComponent::getComponentStateInto(IBStream* state)
{
    return ComponentState::write(state, parameter_.load()) ? kResultOk : kResultFalse;
}

tresult AllpassComponent::setBusArrangements(SpeakerArrangement* inputs, std::int32_t numIns,
                                             SpeakerArrangement* outputs, std::int32_t numOuts)
{
    const bool stereo = numIns == 1 && numOuts == 1 && inputs && outputs && inputs[0] == kStereo &&
                        outputs[0] == kStereo;
    return stereo ? kResultTrue : kResultFalse;
}

tresult AllpassComponent::getBusArrangement(std::int32_t direction, std::int32_t index,
                                            SpeakerArrangement* arrangement)
{
    if (!arrangement || !isStereoBusOf(kAudio, direction, index))
        return kInvalidArgument;
    *arrangement = kStereo;
    return kResultOk;
}

tresult AllpassComponent::canProcessSampleSize(std::int32_t symbolicSampleSize)
{
    return symbolicSampleSize == kSample32 ? kResultTrue : kResultFalse;
}

std::uint32_t AllpassComponent::getLatencySamples()
{
    return 0;
}

tresult AllpassComponent::setupProcessing(ProcessSetup* setup)
{
    // The coefficients are fixed: any rate and block length will do.
    return setup && setup->symbolicSampleSize == kSample32 ? kResultOk : kResultFalse;
}

tresult AllpassComponent::setProcessing(TBool)
{
    return kResultOk;
}

// Audio thread. Allocates nothing, locks nothing, waits for nothing. The
// outputs may be the inputs' buffers, crossed or not. A block without frames
// or without output channels (a host's flush of parameters) only moves the
// gain; so does one whose output is not two 32-bit channels, which is
// refused. An input bus that is inactive (null channels) or missing is
// silence.
tresult AllpassComponent::process(ProcessData* data)
{
    if (!data)
        return kInvalidArgument;
    // A look before each exchange, which costs a locked instruction.
    if (restart_.load(std::memory_order_relaxed) && restart_.exchange(false, std::memory_order_acquire))
        engine_.restart();
    if (handedOver_.load(std::memory_order_relaxed) != kNothingHandedOver) {
        const std::uint64_t handedOver = handedOver_.exchange(kNothingHandedOver, std::memory_order_acquire);
        if (handedOver != kNothingHandedOver)
            gain_.setValue(ombrel::bitCast<double>(handedOver));
    }

    IParamValueQueue* points = gainPoints(data->inputParameterChanges);
    AudioBusBuffers* outBus = data->numOutputs > 0 ? data->outputs : nullptr;
    const bool flush = data->numSamples <= 0 || !outBus || outBus->numChannels == 0;
    float* const* out = flush ? nullptr : stereoChannels(outBus, data->symbolicSampleSize);
    if (out) {
        const float* const* in =
            stereoChannels(data->numInputs > 0 ? data->inputs : nullptr, data->symbolicSampleSize);
        if (!in) {
            for (int c = 0; c < 2; ++c)
                std::fill_n(out[c], data->numSamples, 0.0f);
            in = out;
        }
        gain_.run(points, engine_, in, out, data->numSamples);
        outBus->silenceFlags = 0;
    } else {
        gain_.move(points);
    }
    if (points)
        parameter_.store(gain_.value(), std::memory_order_relaxed);
    return flush || out ? kResultOk : kInvalidArgument;
}

// The cascades ring on for as long as their state takes to decay to rest
// through the subnormals, which depends on what they were fed; a host that
// stopped earlier would change the output: docs/vst3.md.
std::uint32_t AllpassComponent::getTailSamples()
{
    return kInfiniteTail;
}

std::uint32_t AllpassComponent::getProcessContextRequirements()
{
    return 0;
}

tresult AllpassComponent::setComponentState(IBStream* state)
{
    const auto gain = ComponentState::read(state);
    if (!gain)
        return kResultFalse;
    parameter_.store(*gain);
    return kResultOk;
}

// The controller has no state of its own.
tresult AllpassComponent::setControllerStateOf(IBStream*)
{
    return kResultOk;
}

tresult AllpassComponent::getControllerStateInto(IBStream*)
{
    return kResultOk;
}

std::int32_t AllpassComponent::getParameterCount()
{
    return 1;
}

tresult AllpassComponent::getParameterInfo(std::int32_t index, ParameterInfo* info)
{
    if (!info || index != 0)
        return kInvalidArgument;
    *info = {};
    info->id = kGainId;
    effect::copyText(effect::kParameterName, info->title, std::size(info->title));
    effect::copyText(effect::kParameterName, info->shortTitle, std::size(info->shortTitle));
    effect::copyText(effect::kParameterLabel, info->units, std::size(info->units));
    info->stepCount = 0;
    info->defaultNormalizedValue = effect::kParameterDefault;
    info->unitId = 0;
    info->flags = ParameterInfo::kCanAutomate;
    return kResultOk;
}

// The VST 2 edition's text of the gain as a float.
tresult AllpassComponent::getParamStringByValue(ParamID id, ParamValue valueNormalized, char16* string)
{
    if (id != kGainId || !string)
        return kInvalidArgument;
    char text[9];
    {
        const dsp::DefaultFloatingPointMode ieeeMode;  // for the conversion to float
        effect::dB2string(static_cast<float>(effect::gainOfHostValue(valueNormalized)), text);
    }
    effect::copyText(text, string, std::size(String128{}));
    return kResultOk;
}

tresult AllpassComponent::getParamValueByString(ParamID id, char16* string, ParamValue* valueNormalized)
{
    if (id != kGainId || !string || !valueNormalized)
        return kInvalidArgument;
    char text[64];
    std::size_t length = 0;
    for (; string[length] != 0; ++length) {
        if (length == sizeof text || string[length] > 0x7F)
            return kResultFalse;
        text[length] = static_cast<char>(string[length]);
    }
    const dsp::DefaultFloatingPointMode ieeeMode;  // a subnormal level stays itself as a double
    const auto level = effect::levelOfDecibelText(std::string_view(text, length));
    if (!level)
        return kResultFalse;
    *valueNormalized = *level;
    return kResultOk;
}

// Normalized equals plain; either is taken as the core takes a host's value.
ParamValue AllpassComponent::normalizedParamToPlain(ParamID id, ParamValue valueNormalized)
{
    return id == kGainId ? effect::gainOfHostValue(valueNormalized) : 0.0;
}

ParamValue AllpassComponent::plainParamToNormalized(ParamID id, ParamValue plainValue)
{
    return id == kGainId ? effect::gainOfHostValue(plainValue) : 0.0;
}

ParamValue AllpassComponent::getParamNormalized(ParamID id)
{
    return id == kGainId ? parameter_.load() : 0.0;
}

// An edit is part of the state at once: hosts save right after it, before
// any block has carried it to the audio thread.
tresult AllpassComponent::setParamNormalized(ParamID id, ParamValue value)
{
    if (id != kGainId)
        return kInvalidArgument;
    parameter_.store(effect::gainOfHostValue(value));
    return kResultOk;
}

// The plug-in makes no edits of its own, so it keeps no handler.
tresult AllpassComponent::setComponentHandler(IComponentHandler*)
{
    return kResultOk;
}

IPlugView* AllpassComponent::createView(const char*)
{
    return nullptr;
}

}  // namespace ombrel::vst3
