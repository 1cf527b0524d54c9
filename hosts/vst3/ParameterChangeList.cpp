/*
 * Hands out a block's queues from a fixed array by linear search: the first count_ slots are in
 * use, in the order their parameters were first added.
 */
#include "hosts/vst3/ParameterChangeList.h"

namespace ombrel::hosts::vst3 {

using namespace ombrel::vst3;

tresult ParameterChangeList::queryInterface(const char* iid, void** object)
{
    if (!object)
        return kInvalidArgument;
    if (FUnknown::iid.matches(iid) || IParameterChanges::iid.matches(iid)) {
        *object = static_cast<IParameterChanges*>(this);
        addRef();
        return kResultOk;
    }
    *object = nullptr;
    return kNoInterface;
}

IParamValueQueue* ParameterChangeList::getParameterData(std::int32_t index)
{
    return index >= 0 && index < count_ ? &queues_[static_cast<std::size_t>(index)] : nullptr;
}

IParamValueQueue* ParameterChangeList::addParameterData(const ParamID* id, std::int32_t* index)
{
    if (!id)
        return nullptr;
    for (std::int32_t i = 0; i < count_; ++i) {
        if (queues_[static_cast<std::size_t>(i)].getParameterId() == *id) {
            if (index)
                *index = i;
            return &queues_[static_cast<std::size_t>(i)];
        }
    }
    // Only a parameter without a queue gets this far, so a full list still finds its four
    // parameters and refuses a fifth.
    if (count_ == kCapacity)
        return nullptr;
    PointQueue& queue = queues_[static_cast<std::size_t>(count_)];
    // clear() only zeroes count_, so this slot may still hold an earlier block's ID and points.
    queue.reset(*id);
    if (index)
        *index = count_;
    ++count_;
    return &queue;
}

}  // namespace ombrel::hosts::vst3
