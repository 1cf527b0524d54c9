// Any UTF-16 text read as a gain by the VST 3 edition's controller: refused,
// or a gain from 0 to 1 whose own text reads back as a gain with that very
// text; the
// same answer whatever floating-point mode the host left on its thread.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

#include "formats/vst3/PluginIdentity.h"
#include "fuzz/LoadedModule.h"
#include "hosts/vst3/PluginInstance.h"
#include "hosts/vst3/PluginModule.h"

using namespace ombrel::vst3;
using ombrel::fuzz::require;
using ombrel::hosts::vst3::PluginInstance;
using ombrel::hosts::vst3::PluginModule;

namespace {

std::unique_ptr<PluginModule> module;
std::unique_ptr<PluginInstance> plugin;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    module = std::make_unique<PluginModule>(OMBREL_MODULE_PATH);
    if (!module->factory()) {
        std::fprintf(stderr, "cannot load %s: %s\n", OMBREL_MODULE_PATH, module->error().c_str());
        std::exit(2);
    }
    plugin = std::make_unique<PluginInstance>(module->factory(), kAllpassClassId);
    require(plugin->ready(), "an instance sets up");
    return 0;
}

// The input as UTF-16 units, up to 127 of them, then a terminator.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    String128 text{};
    const std::size_t units = std::min<std::size_t>(size / 2, 127);
    std::memcpy(text, data, units * 2);
    text[units] = 0;
    IEditController* controller = plugin->controller();
    double value = -1.0;
    const tresult result = controller->getParamValueByString(0, text, &value);
    require(result == kResultOk || result == kResultFalse, "the text is read or refused");
    if (result == kResultOk) {
        require(value >= 0.0 && value <= 1.0, "a text reads as a gain from 0 to 1");
        String128 shown{};
        require(controller->getParamStringByValue(0, value, shown) == kResultOk, "the gain has a text");
        double again = -1.0;
        require(controller->getParamValueByString(0, shown, &again) == kResultOk, "the gain's text reads back");
        String128 shownAgain{};
        controller->getParamStringByValue(0, again, shownAgain);
        require(std::memcmp(shown, shownAgain, sizeof shown) == 0, "the gain's text reads back with that text");
    }
#if defined(__x86_64__) || defined(__i386__)
    const unsigned saved = _mm_getcsr();
    _mm_setcsr(0x1F80u | 0x8000u | 0x0040u | 0x6000u);  // FTZ, DAZ, toward zero
    double underHostMode = -1.0;
    const tresult resultUnderHostMode = controller->getParamValueByString(0, text, &underHostMode);
    _mm_setcsr(saved);
    require(resultUnderHostMode == result && (result != kResultOk || underHostMode == value),
            "the host's floating-point mode changes no reading");
#endif
    return 0;
}
