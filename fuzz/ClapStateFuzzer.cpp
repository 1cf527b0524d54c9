// Any bytes as a saved state, through a stream that moves a chunk of them
// (the first byte of the input) a read: loaded only if it is a whole state of
// a gain from 0 to 1, and then that very gain; refused otherwise, and the
// gain kept. A loaded gain saves back to the same bytes.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/LoadedModule.h"
#include "hosts/clap/HostRecord.h"
#include "hosts/clap/MemoryInputStream.h"
#include "hosts/clap/MemoryOutputStream.h"
#include "hosts/clap/PluginInstance.h"
#include "hosts/clap/PluginModule.h"

using namespace ombrel::hosts::clap;
using ombrel::fuzz::require;

namespace {

PluginModule* module = nullptr;

bool isWholeState(const std::vector<unsigned char>& bytes)
{
    static constexpr unsigned char kHead[] = {'O', 'm', 'b', 'g', 1, 0, 0, 0};
    double gain;
    if (bytes.size() != 16 || std::memcmp(bytes.data(), kHead, sizeof kHead) != 0)
        return false;
    std::memcpy(&gain, bytes.data() + 8, 8);  // little-endian targets only
    return gain >= 0.0 && gain <= 1.0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    module = new PluginModule(OMBREL_MODULE_PATH);
    require(module->ready(), "the CLAP module loads");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::size_t chunk = 1 + data[0] % 17;
    const std::vector<unsigned char> bytes(data + 1, data + size);
    HostRecord host;
    PluginInstance plugin(*module, host);
    require(plugin.ready(), "an instance is made");
    const bool loaded = plugin.load(MemoryInputStream(bytes, chunk));
    require(loaded == isWholeState(bytes), "exactly the whole states of a gain from 0 to 1 load");
    if (!loaded) {
        require(plugin.value() == 1.0, "a refused state keeps the gain");
        require(host.valueRescans() == 0, "a refused state asks for no rescan");
        return 0;
    }
    double gain;
    std::memcpy(&gain, bytes.data() + 8, 8);
    const double value = plugin.value().value_or(-1.0);
    require(std::memcmp(&value, &gain, sizeof gain) == 0, "the loaded gain is the state's");
    require(host.valueRescans() == 1, "a loaded state asks the host to rescan the value");
    MemoryOutputStream saved(chunk);
    require(plugin.save(saved) && saved.bytes() == bytes, "the loaded gain saves back to the same bytes");
    return 0;
}
