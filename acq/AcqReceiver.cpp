#include "acq/AcqReceiver.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>
#include <stdexcept>

#include "platform/kernel/LastError.h"

CAcqReceiver::CAcqReceiver(CMeasurement& measurement) : m_measurement(measurement) {
  m_eventFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (m_eventFd < 0) throw std::runtime_error("eventfd failed");
}

CAcqReceiver::~CAcqReceiver() { close(m_eventFd); }

std::vector<AcqEvent> CAcqReceiver::Take() {
  std::uint64_t count = 0;
  // Reset before the queue is emptied: an event pushed meanwhile sets it again.
  [[maybe_unused]] const ssize_t n = read(m_eventFd, &count, sizeof count);
  std::lock_guard guard(m_lock);
  std::vector<AcqEvent> events(std::make_move_iterator(m_queue.begin()), std::make_move_iterator(m_queue.end()));
  m_queue.clear();
  return events;
}

void CAcqReceiver::Push(AcqEvent event) {
  {
    std::lock_guard guard(m_lock);
    m_queue.push_back(std::move(event));
  }
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = write(m_eventFd, &one, sizeof one);
}

int CAcqReceiver::PortError(CPortIO*, DWORD error, void* user) {
  switch (error) {
    case ERROR_DEVICE_NOT_CONNECTED:
      static_cast<CAcqReceiver*>(user)->LineLost();
      return 0;
    case ERROR_INVALID_DATA:
      return 1;  // a line error: the bytes that did arrive are taken
    default:
      return 0;  // a stop, or a wait that failed in itself
  }
}

void CAcqReceiver::LineLost() { Push({AcqEvent::Kind::LineLost}); }

void CAcqReceiver::SendDaqMessage(UINT message) {
  // A query's value has come with NoteResponse already.
  if (message != WM_DAQ_DATA) return;
  AcqEvent event{AcqEvent::Kind::Block};
  event.counts.assign(m_block, m_block + DAQ_CHANNELS);
  event.times = m_measurement.BlockArrived();
  Push(std::move(event));
}

void CAcqReceiver::ShowResponseBox(const char* text, UINT) {
  AcqEvent event{AcqEvent::Kind::Box};
  event.text = text;
  Push(std::move(event));
}

void CAcqReceiver::NoteResponse(std::int32_t code, std::int32_t value) {
  m_measurement.Response(code, value);
  AcqEvent event{AcqEvent::Kind::Response};
  event.code = code;
  event.value = value;
  Push(std::move(event));
}
