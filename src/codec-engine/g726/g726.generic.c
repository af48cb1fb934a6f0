// The generic copies of the G.726 coder and its helpers.
#include "codec-engine/g726/g726_body.inc"

G726_MU_LAW_COPY(Generic)
G726_CODER_COPIES(Generic, Generic)
