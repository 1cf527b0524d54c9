#pragma once

#include "dsp/AllpassCascade.h"
#include "dsp/RestingBlock.h"
#include "dsp/StereoState.h"

namespace ombrel::dsp {

class BlockRoutine;

// One effect's two cascades, channel 1 and channel 2, kept in the layout of
// the frame loops, and what is known of their rest. Only processBlock
// (StereoBlock.h) moves them.
class StereoCascades {
public:
    StereoCascades() = default;
    StereoCascades(const AllpassCascade& cascade1, const AllpassCascade& cascade2);

    AllpassCascade cascade1() const { return cascadeOf(state_, 0); }
    AllpassCascade cascade2() const { return cascadeOf(state_, 1); }

    // Whether channel 0 or 1 is known to rest for silence of the sign of `zero`.
    bool restsFor(int channel, float zero) const;

private:
    friend class BlockRoutine;

    StereoState state_;
    ChannelRest rest_[2];
    bool mayBeNonFinite_ = false;  // the last frame filtered had a NaN or an infinity
};

}  // namespace ombrel::dsp
