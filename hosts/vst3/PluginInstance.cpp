/*
 * Drives one effect through its life: the constructor takes it from creation to processing,
 * process() hands it blocks, and the destructor takes it down by what the constructor recorded.
 * The component comes from the factory, the controller and processor from queries on it, and each
 * pointer holds a reference that the destructor releases. The first failed step is named in
 * error_. The other methods use the pointers unchecked, so ready() must be true before they are
 * called.
 */
#include "hosts/vst3/PluginInstance.h"

#include "effect/CopyText.h"
#include "hosts/vst3/MemoryStream.h"

namespace ombrel::hosts::vst3 {

using namespace ombrel::vst3;

// Works unit by unit, so a character outside the basic plane, two units in UTF-16, becomes two
// question marks.
std::string narrowed(const char16* text, std::size_t size)
{
    std::string out;
    for (std::size_t i = 0; i < size && text[i] != 0; ++i)
        out += text[i] < 0x80 ? static_cast<char>(text[i]) : '?';
    return out;
}

PluginInstance::PluginInstance(IPluginFactory* factory, const Uid& classId, std::int32_t maxBlock,
                               double sampleRate)
{
    // Keeps only the first failure; from then on it returns false even for a step whose own call
    // succeeded.
    const auto step = [this](bool done, const char* what) {
        if (!done && error_.empty())
            error_ = what;
        return done && error_.empty();
    };
    void* object = nullptr;
    // A null factory, a failing call and a success that leaves no object all count as the same
    // failed step.
    if (!step(factory && factory->createInstance(classId.bytes, IComponent::iid.bytes, &object) == kResultOk &&
                  object,
              "createInstance(IComponent)"))
        return;
    component_ = static_cast<IComponent*>(object);
    if (!step(component_->initialize(&host_) == kResultOk, "initialize of the component"))
        return;
    // Counts successful initialize calls, because the one object gets two and each needs its own
    // terminate.
    ++initialized_;
    object = nullptr;
    if (!step(component_->queryInterface(IEditController::iid.bytes, &object) == kResultOk && object,
              "queryInterface(IEditController)"))
        return;
    controller_ = static_cast<IEditController*>(object);
    if (!step(controller_->initialize(&host_) == kResultOk, "initialize of the controller"))
        return;
    ++initialized_;
    object = nullptr;
    if (!step(component_->queryInterface(IAudioProcessor::iid.bytes, &object) == kResultOk && object,
              "queryInterface(IAudioProcessor)"))
        return;
    processor_ = static_cast<IAudioProcessor*>(object);

    // The controller is given the component's own state, so that both start from the same values;
    // if getState failed, it gets an empty stream.
    const std::vector<std::uint8_t> state = componentState();
    MemoryStream stream(state);
    step(controller_->setComponentState(&stream) == kResultOk, "setComponentState");
    // A host of interface 3.7 on asks before setupProcessing what the
    // processor needs of each block's ProcessContext.
    object = nullptr;
    // Not run through step(), since the interface is optional. Only the answer is kept, so the
    // queried reference is released at once.
    if (component_->queryInterface(IProcessContextRequirements::iid.bytes, &object) == kResultOk && object) {
        auto* requirements = static_cast<IProcessContextRequirements*>(object);
        contextRequirements_ = requirements->getProcessContextRequirements();
        requirements->release();
    }
    ProcessSetup setup{kRealtime, kSample32, maxBlock, sampleRate};
    step(processor_->setupProcessing(&setup) == kResultOk, "setupProcessing");
    step(component_->activateBus(kAudio, kInput, 0, 1) == kResultOk, "activateBus(input)");
    step(component_->activateBus(kAudio, kOutput, 0, 1) == kResultOk, "activateBus(output)");
    SpeakerArrangement in = kStereo, out = kStereo;
    step(processor_->setBusArrangements(&in, 1, &out, 1) == kResultTrue, "setBusArrangements");
    if (!step(component_->setActive(1) == kResultOk, "setActive(1)"))
        return;
    active_ = true;
    step(processor_->setProcessing(1) == kResultOk, "setProcessing(1)");
}

PluginInstance::~PluginInstance()
{
    // Processing stops before the component goes inactive, the reverse of the set-up.
    if (active_) {
        processor_->setProcessing(0);
        component_->setActive(0);
    }
    if (controller_)
        controller_->setComponentHandler(nullptr);
    // Runs twice after both initialize calls succeeded, once if only the component's did. Both go
    // through component_, as one object is behind both interfaces.
    for (; initialized_ > 0; --initialized_)
        component_->terminate();
    if (processor_)
        processor_->release();
    if (controller_)
        controller_->release();
    if (component_)
        component_->release();
}

tresult PluginInstance::process(float* const* inputs, float* const* outputs, std::int32_t frames,
                                std::span<const Point> points, ParamID id)
{
    // Drops the last block's points. Without new ones the processor still gets a list, but an
    // empty one.
    changes_.clear();
    if (!points.empty()) {
        // The list was just cleared, so a slot is free and the queue cannot be null. It takes at
        // most 512 points, the first ones given.
        IParamValueQueue* queue = changes_.addParameterData(&id, nullptr);
        for (const Point& point : points)
            queue->addPoint(point.offset, point.value, nullptr);
    }
    AudioBusBuffers in{}, out{};
    in.numChannels = out.numChannels = 2;
    in.channelBuffers32 = const_cast<float**>(inputs);
    out.channelBuffers32 = const_cast<float**>(outputs);
    ProcessData data{};
    data.processMode = kRealtime;
    data.symbolicSampleSize = kSample32;
    data.numSamples = frames;
    // Only 0 frames with both pointers null make a flush, which passes no buses; 0 frames with
    // buffers still pass one bus each way.
    const bool flush = frames == 0 && !inputs && !outputs;
    data.numInputs = data.numOutputs = flush ? 0 : 1;
    data.inputs = flush ? nullptr : &in;
    data.outputs = flush ? nullptr : &out;
    data.inputParameterChanges = &changes_;
    const tresult result = processor_->process(&data);
    // The buffers are made anew in each call, so flags never carry over from an earlier block; in
    // a flush the processor does not see them at all.
    silenceFlags_ = out.silenceFlags;
    return result;
}

void PluginInstance::reactivate()
{
    // Processing is valid only while the component is active, so it stops first and starts last.
    // The block size and sample rate of setupProcessing stay as they were.
    processor_->setProcessing(0);
    component_->setActive(0);
    component_->setActive(1);
    processor_->setProcessing(1);
}

std::vector<std::uint8_t> PluginInstance::componentState(std::int32_t mostPerWrite) const
{
    // The second argument limits reads, left open here, the third writes. An empty result can mean
    // a failed getState or a component that wrote nothing.
    MemoryStream stream({}, 0x7FFFFFFF, mostPerWrite);
    if (component_->getState(&stream) != kResultOk)
        return {};
    return stream.bytes();
}

tresult PluginInstance::loadComponentState(const std::vector<std::uint8_t>& bytes, std::int32_t mostPerRead)
{
    MemoryStream forComponent(bytes, mostPerRead);
    const tresult result = component_->setState(&forComponent);
    // A second stream, because the component has moved the first one's position. The controller is
    // called even if setState failed, but only the component's result is returned.
    MemoryStream forController(bytes, mostPerRead);
    controller_->setComponentState(&forController);
    return result;
}

std::string PluginInstance::text(ParamID id, double value) const
{
    String128 text{};
    if (controller_->getParamStringByValue(id, value, text) != kResultOk)
        return "(refused)";
    return narrowed(text, std::size(text));
}

tresult PluginInstance::valueOf(ParamID id, const std::string& text, double* value) const
{
    // The interface takes a writable char16 pointer, so the text goes through a local buffer of
    // 128 units.
    String128 wide{};
    ombrel::effect::copyText(text.c_str(), wide, std::size(wide));
    return controller_->getParamValueByString(id, wide, value);
}

}  // namespace ombrel::hosts::vst3
