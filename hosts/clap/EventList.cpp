/*
 * Collects events in a vector and serves them through a CLAP input list, whose callbacks find the
 * vector through ctx, the address of this object.
 */
#include "hosts/clap/EventList.h"

namespace ombrel::hosts::clap {

EventList::EventList() : list_{this, count, get} {}

void EventList::add(std::uint32_t time, double value, ombrel::clap::Id paramId, std::uint16_t type,
                    std::uint16_t spaceId)
{
    ombrel::clap::ParamValueEvent event{};
    event.header = {sizeof event, time, spaceId, type, 0};
    event.paramId = paramId;
    // In CLAP, -1 matches any note, port, channel or key.
    event.noteId = event.portIndex = event.channel = event.key = -1;
    event.value = value;
    events_.push_back(event);
}

std::uint32_t EventList::count(const ombrel::clap::InputEvents* list)
{
    return static_cast<std::uint32_t>(static_cast<const EventList*>(list->ctx)->events_.size());
}

const ombrel::clap::EventHeader* EventList::get(const ombrel::clap::InputEvents* list, std::uint32_t index)
{
    const auto& events = static_cast<const EventList*>(list->ctx)->events_;
    // Adding may move the vector's storage, so use the pointer before the next add or clear.
    return index < events.size() ? &events[index].header : nullptr;
}

}  // namespace ombrel::hosts::clap
