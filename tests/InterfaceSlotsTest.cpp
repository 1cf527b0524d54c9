// Our VST 3 declarations hold each interface's functions in the slot order
// of the interface: a host calls the plug-in's functions, and the plug-in
// the host's, by their place in the table alone, so a function declared out
// of order compiles and runs, and calls the wrong one. The place of a
// virtual function is read from its pointer to member, which under the
// Itanium C++ ABI (g++ and clang, Linux and MinGW) holds 1 plus the
// function's offset in the table; on ARM it holds the offset itself, and
// the mark of a virtual function is in the adjustment's lowest bit.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "interfaces/vst3/ControllerInterfaces.h"
#include "interfaces/vst3/FactoryInterfaces.h"
#include "interfaces/vst3/ProcessorInterfaces.h"

using namespace ombrel::vst3;

namespace {

template <class Function>
std::ptrdiff_t slotOf(Function function)
{
    struct {
        std::uintptr_t pointer;
        std::ptrdiff_t adjustment;
    } representation;
    static_assert(sizeof function == sizeof representation);
    std::memcpy(&representation, &function, sizeof representation);
    auto offset = static_cast<std::ptrdiff_t>(representation.pointer);
#if defined(__aarch64__) || defined(__arm__)
    EXPECT_EQ(representation.adjustment & 1, 1) << "not a virtual function";
#else
    EXPECT_EQ(offset & 1, 1) << "not a virtual function";
    offset -= 1;
#endif
    return offset / static_cast<std::ptrdiff_t>(sizeof(void*));
}

// The slots of `functions`, which must be 0, 1, 2 and so on.
template <class... Functions>
std::vector<std::ptrdiff_t> slotsOf(Functions... functions)
{
    return {slotOf(functions)...};
}

std::vector<std::ptrdiff_t> inOrder(std::ptrdiff_t count)
{
    std::vector<std::ptrdiff_t> slots;
    for (std::ptrdiff_t i = 0; i < count; ++i)
        slots.push_back(i);
    return slots;
}

}  // namespace

TEST(InterfaceSlots, Vst3FunctionsStandInTheInterfacesOrder)
{
    EXPECT_EQ(slotsOf(&FUnknown::queryInterface, &FUnknown::addRef, &FUnknown::release), inOrder(3));
    EXPECT_EQ(slotsOf(&IPluginBase::queryInterface, &IPluginBase::addRef, &IPluginBase::release,
                      &IPluginBase::initialize, &IPluginBase::terminate),
              inOrder(5));
    EXPECT_EQ(slotsOf(&IPluginFactory3::queryInterface, &IPluginFactory3::addRef, &IPluginFactory3::release,
                      &IPluginFactory3::getFactoryInfo, &IPluginFactory3::countClasses,
                      &IPluginFactory3::getClassInfo, &IPluginFactory3::createInstance,
                      &IPluginFactory3::getClassInfo2, &IPluginFactory3::getClassInfoUnicode,
                      &IPluginFactory3::setHostContext),
              inOrder(10));
    EXPECT_EQ(slotsOf(&IComponent::queryInterface, &IComponent::addRef, &IComponent::release,
                      &IComponent::initialize, &IComponent::terminate, &IComponent::getControllerClassId,
                      &IComponent::setIoMode, &IComponent::getBusCount, &IComponent::getBusInfo,
                      &IComponent::getRoutingInfo, &IComponent::activateBus, &IComponent::setActive,
                      &IComponent::setState, &IComponent::getState),
              inOrder(14));
    EXPECT_EQ(slotsOf(&IAudioProcessor::queryInterface, &IAudioProcessor::addRef, &IAudioProcessor::release,
                      &IAudioProcessor::setBusArrangements, &IAudioProcessor::getBusArrangement,
                      &IAudioProcessor::canProcessSampleSize, &IAudioProcessor::getLatencySamples,
                      &IAudioProcessor::setupProcessing, &IAudioProcessor::setProcessing,
                      &IAudioProcessor::process, &IAudioProcessor::getTailSamples),
              inOrder(11));
    EXPECT_EQ(slotsOf(&IEditController::queryInterface, &IEditController::addRef, &IEditController::release,
                      &IEditController::initialize, &IEditController::terminate,
                      &IEditController::setComponentState, &IEditController::setState,
                      &IEditController::getState, &IEditController::getParameterCount,
                      &IEditController::getParameterInfo, &IEditController::getParamStringByValue,
                      &IEditController::getParamValueByString, &IEditController::normalizedParamToPlain,
                      &IEditController::plainParamToNormalized, &IEditController::getParamNormalized,
                      &IEditController::setParamNormalized, &IEditController::setComponentHandler,
                      &IEditController::createView),
              inOrder(18));
    EXPECT_EQ(slotsOf(&IBStream::queryInterface, &IBStream::addRef, &IBStream::release, &IBStream::read,
                      &IBStream::write, &IBStream::seek, &IBStream::tell),
              inOrder(7));
    EXPECT_EQ(slotsOf(&IParameterChanges::queryInterface, &IParameterChanges::addRef,
                      &IParameterChanges::release, &IParameterChanges::getParameterCount,
                      &IParameterChanges::getParameterData, &IParameterChanges::addParameterData),
              inOrder(6));
    EXPECT_EQ(slotsOf(&IParamValueQueue::queryInterface, &IParamValueQueue::addRef, &IParamValueQueue::release,
                      &IParamValueQueue::getParameterId, &IParamValueQueue::getPointCount,
                      &IParamValueQueue::getPoint, &IParamValueQueue::addPoint),
              inOrder(7));
    EXPECT_EQ(slotsOf(&IHostApplication::queryInterface, &IHostApplication::addRef, &IHostApplication::release,
                      &IHostApplication::getName, &IHostApplication::createInstance),
              inOrder(5));
    EXPECT_EQ(slotsOf(&IComponentHandler::queryInterface, &IComponentHandler::addRef,
                      &IComponentHandler::release, &IComponentHandler::beginEdit, &IComponentHandler::performEdit,
                      &IComponentHandler::endEdit, &IComponentHandler::restartComponent),
              inOrder(7));
}
