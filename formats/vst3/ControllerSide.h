#pragma once

#include "interfaces/vst3/ControllerInterfaces.h"

namespace ombrel::vst3 {

// IEditController with its own state calls renamed (see ComponentSide).
class ControllerSide : public IEditController {
public:
    tresult setState(IBStream* state) final { return setControllerStateOf(state); }
    tresult getState(IBStream* state) final { return getControllerStateInto(state); }

protected:
    ~ControllerSide() = default;

    virtual tresult setControllerStateOf(IBStream* state) = 0;
    virtual tresult getControllerStateInto(IBStream* state) = 0;
};

}  // namespace ombrel::vst3
