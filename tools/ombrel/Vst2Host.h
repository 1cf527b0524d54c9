#pragma once

// The tool is a VST 2 host: it loads and drives modules through the VST 2
// host side in hosts/vst2, which the tests and the fuzzers use too.

#include "hosts/vst2/HostCallback.h"
#include "hosts/vst2/PluginInstance.h"
#include "hosts/vst2/PluginModule.h"

namespace ombrel::tool {

using hosts::vst2::HostCallback;
using hosts::vst2::PluginInstance;
using hosts::vst2::PluginModule;

}  // namespace ombrel::tool
