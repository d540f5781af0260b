#pragma once
// The receive handler that reassembles the instrument's responses from
// whatever pieces the port delivers, and the dispatcher that acts on each
// complete one. Both run on the port's reader thread.
//
// One decoder serves the process: its place in the byte stream (stage, bytes
// still needed, where they go) is kept as an area and an offset, not an
// address, so it can never point into a dialog that has gone.
//
// The line has no framing of its own, so the decoder watches its pauses:
// - an answer whose bytes stop for longer than the quiet gap is broken: it is
//   dropped, the operator is told once, and the next bytes start a header;
// - a second unknown code before the line has been quiet means the stream is
//   out of step: what is queued and what follows is dropped until the line is
//   quiet, with one box for the whole incident.
// Pauses are measured when bytes arrive, against the time the reader last
// took bytes or finished acting on them; there is no timer, so an idle line
// costs nothing.
#include <cstdint>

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

// Forgets a partly received response and any incident in progress: the next
// byte starts a header. For a port that has just been opened (its queues
// flushed, so the rest of an answer begun before can never come) and for a
// line that has gone away. Preparations still waiting for the reader are
// carried out on `dialog`, or dropped without one. Only while no reader
// thread runs ReceiveCallback, or on that thread.
void ResetDecoder(CDaqReceiver* dialog = nullptr);

// The line's speed in bits per second sets the quiet gap: the time 128
// characters take on the line, and never less than a second.
void SetDecoderLineSpeed(unsigned baud);
unsigned QuietGapMilliseconds(unsigned baud);

// The window thread's preparations before Read and Clear touch what the
// reader fills: the channel range and the data block. They take effect at
// once when no answer is being received or acted on; otherwise the reader
// carries them out as soon as it is done with that answer, so a block is
// never torn and a range never half reset.
void PrepareRead(CDaqReceiver* dialog);   // empties the channel range
void PrepareClear(CDaqReceiver* dialog);  // zeroes the data block

// The clock the pauses are measured with, in milliseconds: the monotonic
// clock unless replaced (the fuzz target and tests drive time themselves).
// A null clock restores the monotonic one.
using DecoderClock = std::int64_t (*)();
void SetDecoderClock(DecoderClock clock);

// What the operator is told of a broken answer and of a stream out of step.
inline constexpr const char* kIncompleteAnswerText = "Incomplete answer from the instrument";
inline constexpr const char* kOutOfStepText = "Garbled answers from the instrument";
