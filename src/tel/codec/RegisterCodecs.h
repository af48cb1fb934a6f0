// Start-up registration of the media formats and transcoders.
#pragma once

// Builds the start-up media formats in the order that fixes their dynamic
// payload types, and registers one transcoder worker per codec direction.
// The program calls it once at start-up, before any second thread exists and
// before anything else asks for a format; later calls change nothing.
void TelRegisterCodecs();
