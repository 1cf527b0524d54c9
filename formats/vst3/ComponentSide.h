#pragma once

#include "interfaces/vst3/ProcessorInterfaces.h"

namespace ombrel::vst3 {

// IComponent with its two state calls under names of their own: the edit
// controller declares setState and getState with the same signatures and
// another meaning, so one object that is both keeps them apart here.
class ComponentSide : public IComponent {
public:
    tresult setState(IBStream* state) final { return setComponentStateOf(state); }
    tresult getState(IBStream* state) final { return getComponentStateInto(state); }

protected:
    ~ComponentSide() = default;

    virtual tresult setComponentStateOf(IBStream* state) = 0;
    virtual tresult getComponentStateInto(IBStream* state) = 0;
};

}  // namespace ombrel::vst3
