/*
 * Stores one parameter's points and gives them back by index, where only the first count_ entries
 * are valid; reset() empties the queue without touching the array.
 */
#include "hosts/vst3/PointQueue.h"

namespace ombrel::hosts::vst3 {

using namespace ombrel::vst3;

tresult PointQueue::queryInterface(const char* iid, void** object)
{
    if (!object)
        return kInvalidArgument;
    if (FUnknown::iid.matches(iid) || IParamValueQueue::iid.matches(iid)) {
        *object = static_cast<IParamValueQueue*>(this);
        addRef();
        return kResultOk;
    }
    *object = nullptr;
    return kNoInterface;
}

tresult PointQueue::getPoint(std::int32_t index, std::int32_t* sampleOffset, ParamValue* value)
{
    // Everything is checked before anything is written, so a refused call leaves both outputs as
    // they were.
    if (index < 0 || index >= count_ || !sampleOffset || !value)
        return kInvalidArgument;
    *sampleOffset = points_[static_cast<std::size_t>(index)].offset;
    *value = points_[static_cast<std::size_t>(index)].value;
    return kResultOk;
}

tresult PointQueue::addPoint(std::int32_t sampleOffset, ParamValue value, std::int32_t* index)
{
    // The 513th point is refused, and *index stays untouched.
    if (count_ == kCapacity)
        return kResultFalse;
    points_[static_cast<std::size_t>(count_)] = {sampleOffset, value};
    // A point's index is the count before it, so the first gets 0.
    if (index)
        *index = count_;
    ++count_;
    return kResultOk;
}

}  // namespace ombrel::hosts::vst3
