#pragma once

#include "interfaces/clap/Interface.h"

namespace ombrel::clap {

// Ombrel Demo's descriptor: its id, name, vendor, version and features.
extern const PluginDescriptor kAllpassDescriptor;

// A new instance for `host` (its version already checked), or null if there
// is no memory for one. The host destroys it through the record.
const Plugin* createAllpassPlugin(const Host* host);

}  // namespace ombrel::clap
