#pragma once

#include <atomic>

#include "interfaces/clap/Extensions.h"
#include "interfaces/clap/Interface.h"

namespace ombrel::hosts::clap {

// The host record a plug-in instance gets: names, the params extension, and
// a count of every call the plug-in made into it. Counting takes no lock and
// allocates nothing, so it may be called from the audio thread.
class HostRecord {
public:
    HostRecord();
    HostRecord(const HostRecord&) = delete;
    HostRecord& operator=(const HostRecord&) = delete;

    const ombrel::clap::Host* record() const { return &host_; }

    int calls() const { return calls_.load(); }
    int valueRescans() const { return valueRescans_.load(); }

private:
    static HostRecord& of(const ombrel::clap::Host* host);
    static const void* getExtension(const ombrel::clap::Host* host, const char* id);
    static void request(const ombrel::clap::Host* host);
    static void rescan(const ombrel::clap::Host* host, std::uint32_t flags);
    static void clear(const ombrel::clap::Host* host, ombrel::clap::Id id, std::uint32_t flags);

    ombrel::clap::Host host_;
    ombrel::clap::HostParams params_;
    std::atomic<int> calls_{0};
    std::atomic<int> valueRescans_{0};
};

}  // namespace ombrel::hosts::clap
