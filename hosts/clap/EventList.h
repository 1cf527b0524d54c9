#pragma once

#include <cstdint>
#include <vector>

#include "interfaces/clap/Interface.h"

namespace ombrel::hosts::clap {

// A block's input events, as a host hands them to process or flush: value
// events for the gain, and (to show that a plug-in passes them by) events of
// other types and spaces in the same layout. Reading the list allocates
// nothing.
class EventList {
public:
    EventList();

    void addValue(std::uint32_t time, double value) { add(time, value, 0, ombrel::clap::kEventParamValue, 0); }
    void add(std::uint32_t time, double value, ombrel::clap::Id paramId, std::uint16_t type,
             std::uint16_t spaceId);
    void clear() { events_.clear(); }
    std::size_t size() const { return events_.size(); }

    const ombrel::clap::InputEvents* list() const { return &list_; }

private:
    static std::uint32_t count(const ombrel::clap::InputEvents* list);
    static const ombrel::clap::EventHeader* get(const ombrel::clap::InputEvents* list, std::uint32_t index);

    std::vector<ombrel::clap::ParamValueEvent> events_;
    ombrel::clap::InputEvents list_;
};

}  // namespace ombrel::hosts::clap
