/*
 * Gives a plug-in a CLAP host that records how it is called: each callback finds its record
 * through hostData, which holds this object's address, and adds one to calls_.
 */
#include "hosts/clap/HostRecord.h"

#include <cstring>

namespace ombrel::hosts::clap {

HostRecord::HostRecord()
    : host_{ombrel::clap::kInterfaceVersion, this, "Ombrel test host", "Ombrel Audio", "", "1.0.0",
            getExtension, request, request, request},
      params_{rescan, clear, request}
{
}

HostRecord& HostRecord::of(const ombrel::clap::Host* host)
{
    return *static_cast<HostRecord*>(host->hostData);
}

const void* HostRecord::getExtension(const ombrel::clap::Host* host, const char* id)
{
    HostRecord& self = of(host);
    ++self.calls_;
    // Parameters are the one extension offered; any other id gets null but has been counted.
    return std::strcmp(id, ombrel::clap::kExtParams) == 0 ? &self.params_ : nullptr;
}

void HostRecord::request(const ombrel::clap::Host* host)
{
    ++of(host).calls_;
}

void HostRecord::rescan(const ombrel::clap::Host* host, std::uint32_t flags)
{
    HostRecord& self = of(host);
    ++self.calls_;
    // An exact match: the values flag combined with another raises calls_ alone.
    if (flags == ombrel::clap::kParamRescanValues)
        ++self.valueRescans_;
}

void HostRecord::clear(const ombrel::clap::Host* host, ombrel::clap::Id, std::uint32_t)
{
    ++of(host).calls_;
}

}  // namespace ombrel::hosts::clap
