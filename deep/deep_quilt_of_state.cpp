/*
 * Copies the map's parameters between the program's state and a deep quilt, field by field.
 */
#include "deep/deep_quilt_of_state.h"

#include "engine/quilt_state.h"

namespace mosaikon {

DeepQuilt DeepQuiltOf(const QuiltState& s) {
    // Only the X shift is read, so a differing Y shift is lost on a round trip.
    return DeepQuilt{s.m_dLambda, s.m_dAlpha, s.m_dBeta,  s.m_dGamma,
                     s.m_dOmega,  s.m_dEmm,   s.m_dShiftX};
}

void ApplyDeepQuilt(QuiltState& s, const DeepQuilt& q) {
    s.m_dLambda = q.lambda;
    s.m_dAlpha = q.alpha;
    s.m_dBeta = q.beta;
    s.m_dGamma = q.gamma;
    s.m_dOmega = q.omega;
    s.m_dEmm = q.emm;
    s.m_dShiftX = s.m_dShiftY = q.shift;
}

}  // namespace mosaikon
