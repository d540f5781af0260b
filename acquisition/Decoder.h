#pragma once
// The receive handler that reassembles the instrument's responses from
// whatever pieces the port delivers, and the dispatcher that acts on each
// complete one. Both run on the port's reader thread.
//
// One decoder serves the process: its place in the byte stream (stage, bytes
// still needed, where they go) outlives a Close and Open of the port, so a
// half-received response is continued by the next bytes. The place is kept
// as an area and an offset, not an address, so it can never point into a
// dialog that has gone.
class CPortIO;
class CDaqReceiver;

// PORTRXPROC: user is the CDaqReceiver (the dialog). One Read per call, never
// more than the current stage still needs.
int ReceiveCallback(CPortIO* port, void* user);
// Acts on the complete response held in the receive areas.
void DispatchResponse(CDaqReceiver* dialog);
// Stores m_block as points, extends the channel range over the nonzero
// channels and sends WM_DAQ_DATA.
void PublishBlock(CDaqReceiver* dialog);

// Forgets a partly received response: the next byte starts a header. The
// program never does this (a line has no resynchronisation); tests and the
// fuzz target start each case from a clean stream.
void ResetDecoder();
