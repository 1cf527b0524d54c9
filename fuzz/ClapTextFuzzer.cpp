// Any text typed as a gain: refused, or read into a gain from 0 to 1 whose
// own text reads back into a gain of that same text; never a read past the
// terminator, and the same answer whatever floating-point mode the host
// left on its thread.
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

#include "fuzz/LoadedModule.h"
#include "hosts/clap/HostRecord.h"
#include "hosts/clap/PluginInstance.h"
#include "hosts/clap/PluginModule.h"

using namespace ombrel::hosts::clap;
using ombrel::fuzz::require;

namespace {

PluginModule* module = nullptr;
HostRecord* host = nullptr;
PluginInstance* plugin = nullptr;

bool sameValue(std::optional<double> a, std::optional<double> b)
{
    return a.has_value() == b.has_value() && (!a || std::memcmp(&*a, &*b, sizeof *a) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    module = new PluginModule(OMBREL_MODULE_PATH);
    require(module->ready(), "the CLAP module loads");
    host = new HostRecord;
    plugin = new PluginInstance(*module, *host);
    require(plugin->ready(), "an instance is made");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The text alone on the heap, its terminator the last byte.
    const auto text = std::make_unique<char[]>(size + 1);
    std::memcpy(text.get(), data, size);
    text[size] = '\0';
    const std::optional<double> value = plugin->valueOf(text.get());
#if defined(__x86_64__) || defined(__i386__)
    const unsigned saved = _mm_getcsr();
    _mm_setcsr(0x1F80u | 0x8000u | 0x0040u | 0x6000u);  // FTZ, DAZ, toward zero
    const std::optional<double> underHostMode = plugin->valueOf(text.get());
    _mm_setcsr(saved);
    require(sameValue(underHostMode, value), "the host's floating-point mode changes no value");
#endif
    if (!value)
        return 0;
    require(*value >= 0.0 && *value <= 1.0, "a text reads into a gain from 0 to 1");
    const std::optional<std::string> shown = plugin->text(*value);
    require(shown.has_value(), "the gain read has a text");
    const std::optional<double> again = plugin->valueOf(shown->c_str());
    require(again.has_value() && plugin->text(*again) == shown, "the gain's text reads back into the same text");
    return 0;
}
