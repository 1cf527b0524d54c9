#pragma once

#include <atomic>
#include <cstdint>

#include "effect/AllpassEngine.h"
#include "formats/vst3/ComponentSide.h"
#include "formats/vst3/ControllerSide.h"
#include "formats/vst3/GainCurve.h"

namespace ombrel::vst3 {

// Ombrel Demo as one object that is the component, its audio processor and
// its edit controller: one stereo bus in and out, the one parameter Gain
// (normalized equals plain, 0 to 1), a 12-byte component state and an
// empty controller state. Each entry's comment says which thread calls it.
class AllpassComponent final : public ComponentSide,
                               public IAudioProcessor,
                               public IProcessContextRequirements,
                               public ControllerSide {
public:
    // Any thread.
    tresult queryInterface(const char* iid, void** object) override;
    std::uint32_t addRef() override;
    std::uint32_t release() override;

    // UI thread; hosts call them once for each interface, on this one object.
    tresult initialize(FUnknown* context) override;
    tresult terminate() override;

    // IComponent: UI thread; setActive also on the audio thread between
    // blocks (Ardour's export), and setState while the audio thread processes.
    tresult getControllerClassId(char* classId) override;
    tresult setIoMode(std::int32_t mode) override;
    std::int32_t getBusCount(std::int32_t type, std::int32_t direction) override;
    tresult getBusInfo(std::int32_t type, std::int32_t direction, std::int32_t index, BusInfo* info) override;
    tresult getRoutingInfo(RoutingInfo* in, RoutingInfo* out) override;
    tresult activateBus(std::int32_t type, std::int32_t direction, std::int32_t index, TBool state) override;
    tresult setActive(TBool state) override;

    // IAudioProcessor: UI thread, but process on the audio thread, and
    // setProcessing on either.
    tresult setBusArrangements(SpeakerArrangement* inputs, std::int32_t numIns, SpeakerArrangement* outputs,
                               std::int32_t numOuts) override;
    tresult getBusArrangement(std::int32_t direction, std::int32_t index, SpeakerArrangement* arrangement) override;
    tresult canProcessSampleSize(std::int32_t symbolicSampleSize) override;
    std::uint32_t getLatencySamples() override;
    tresult setupProcessing(ProcessSetup* setup) override;
    tresult setProcessing(TBool state) override;
    tresult process(ProcessData* data) override;
    std::uint32_t getTailSamples() override;

    // IProcessContextRequirements: UI thread, before setupProcessing. The
    // effect reads no tempo, position or time from the host.
    std::uint32_t getProcessContextRequirements() override;

    // IEditController: UI thread, while the audio thread processes.
    tresult setComponentState(IBStream* state) override;
    std::int32_t getParameterCount() override;
    tresult getParameterInfo(std::int32_t index, ParameterInfo* info) override;
    tresult getParamStringByValue(ParamID id, ParamValue valueNormalized, char16* string) override;
    tresult getParamValueByString(ParamID id, char16* string, ParamValue* valueNormalized) override;
    ParamValue normalizedParamToPlain(ParamID id, ParamValue valueNormalized) override;
    ParamValue plainParamToNormalized(ParamID id, ParamValue plainValue) override;
    ParamValue getParamNormalized(ParamID id) override;
    tresult setParamNormalized(ParamID id, ParamValue value) override;
    tresult setComponentHandler(IComponentHandler* handler) override;
    IPlugView* createView(const char* name) override;

private:
    ~AllpassComponent() = default;

    tresult setComponentStateOf(IBStream* state) override;
    tresult getComponentStateInto(IBStream* state) override;
    tresult setControllerStateOf(IBStream* state) override;
    tresult getControllerStateInto(IBStream* state) override;

    std::atomic<std::uint32_t> references_{1};

    // The parameter's value as the controller shows it and the state saves
    // it: the last edit, state or value a block ended on, whichever came last.
    std::atomic<double> parameter_{1.0};

    // A gain from setState for the audio thread, as the bits of a double;
    // kNothingHandedOver (a NaN, never a gain) once the audio thread took it.
    static constexpr std::uint64_t kNothingHandedOver = ~std::uint64_t{0};
    std::atomic<std::uint64_t> handedOver_{kNothingHandedOver};

    // Set by setActive(true): the next block starts from silence.
    std::atomic<bool> restart_{false};

    // The audio thread's own.
    GainCurve gain_;
    effect::AllpassEngine engine_;

    static_assert(std::atomic<double>::is_always_lock_free && std::atomic<std::uint64_t>::is_always_lock_free);
};

}  // namespace ombrel::vst3
