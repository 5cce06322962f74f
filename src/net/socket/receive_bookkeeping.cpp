#include "net/socket/receive_bookkeeping.h"

#include <algorithm>
#include <cstring>

void ReceiveBookkeeping::NewConnection() {
  events_left_ = 0;
  known_waiting_ = 0;
  recheck_pending_ = false;
  ForgetBytesAhead();
  ahead_.reset();  // a socket may wait long for its next connection
  ++connection_;
}

void ReceiveBookkeeping::SystemCounted(std::optional<unsigned long> waiting) {
  known_waiting_ = waiting.value_or(0);
}

void ReceiveBookkeeping::SystemReceived(int count, bool peek) {
  if (count <= 0) {
    known_waiting_ = 0;  // would block, failed, or the end of the stream
  } else if (!peek) {
    const auto read = static_cast<unsigned long>(count);
    known_waiting_ = read < known_waiting_ ? known_waiting_ - read : 0;
  }
}

void ReceiveBookkeeping::StreamReceived(int count, int size) {
  Consumed(count);
  last_outcome_ = StreamOutcome(count, size);
}

// A stream gives as much as it holds, up to the size asked: less means it is empty now.
ReceiveBookkeeping::Outcome ReceiveBookkeeping::StreamOutcome(int count, int size) {
  if (count < size) {
    known_waiting_ = 0;
    return Outcome::kEmptied;
  }
  return Outcome::kFilled;
}

// Bytes leave a stream only through a receive, and every receive of the socket is reported
// here, so the rest of the last count is there. Two things take bytes otherwise: a reset by
// the peer, and a handler that calls the system's receive on the handle itself; the handler is
// then called once more and its receive reports the reset, or would-block, which ends the loop.
std::optional<unsigned long> ReceiveBookkeeping::WaitingWithoutAsking(bool handle_open,
                                                                      bool stream) const {
  if (BytesAhead(handle_open) > 0) return BytesAhead(handle_open);
  if (stream && known_waiting_ > 0) return known_waiting_;
  return std::nullopt;
}

// A receive that filled the handler's buffer re-armed the read event: bytes left behind are
// announced by a message the system has just posted, which brings the next pass after
// whatever else was queued. Asking how many wait would cost a trip to the wineserver as well.
// After the peer's close no announcement comes: read to the end.
ReceiveBookkeeping::PassEnd ReceiveBookkeeping::AfterPass(bool to_the_end) const {
  if (last_outcome_ == Outcome::kEmptied) return PassEnd::kEmptied;
  if (last_outcome_ == Outcome::kFilled && !to_the_end) return PassEnd::kLeftToEvent;
  return PassEnd::kAskSystem;
}

void ReceiveBookkeeping::PassWentOn(bool handle_open) {
  if (BytesAhead(handle_open) == 0) ++events_left_;
}

// The system announces data again after every receive that leaves some behind, so a loop that
// read on while bytes were waiting leaves one message per such pass in the queue. When one of
// them comes and nothing is waiting, its bytes have all been read: a handler called now would
// only meet "would block". Only while such messages may be queued is the question worth its
// call to the system; while a recheck is on its way, they are passed over.
ReceiveBookkeeping::ReadEvent ReceiveBookkeeping::ClassifyReadEvent(std::uint64_t handle) {
  if (recheck_pending_ && recheck_handle_ == handle) return ReadEvent::kStale;
  if (events_left_ == 0) return ReadEvent::kDeliver;
  --events_left_;
  return ReadEvent::kAskSystem;
}

bool ReceiveBookkeeping::WorthARecheck(bool stream) const {
  return events_left_ >= kEventsWorthARecheck && !recheck_pending_ && stream;
}

void ReceiveBookkeeping::RecheckPosted(std::uint64_t handle) {
  recheck_pending_ = true;
  recheck_handle_ = handle;
}

// One of an earlier connection (the generation moves on with every message posted) changes
// nothing.
bool ReceiveBookkeeping::RecheckArrived(std::uint32_t generation) {
  if (!recheck_pending_ || generation != recheck_generation_) return false;
  recheck_pending_ = false;
  return true;
}

void ReceiveBookkeeping::ForgetBytesAhead() {
  ahead_start_ = ahead_end_ = 0;
  unannounced_ahead_ = false;
}

char* ReceiveBookkeeping::AheadArea() {
  if (!ahead_) ahead_ = std::make_unique<char[]>(kReceiveAhead);
  return ahead_.get();
}

void ReceiveBookkeeping::TookAhead(int count) {
  ahead_start_ = 0;
  ahead_end_ = static_cast<std::uint32_t>(count);
  ahead_outcome_ = StreamOutcome(count, static_cast<int>(kReceiveAhead));
  announced_since_ahead_ = false;
}

int ReceiveBookkeeping::GiveAhead(char* buffer, int size, bool peek) {
  const std::uint32_t count = std::min(static_cast<std::uint32_t>(size), ahead_end_ - ahead_start_);
  std::memcpy(buffer, ahead_.get() + ahead_start_, count);
  if (!peek) {
    ahead_start_ += count;
    consumed_ += count;
    last_outcome_ = Outcome::kOther;
    // What the receive that took them said of the system, unless a read event was handled
    // since (the loop was left while bytes were held, or a handler ran a message loop): that
    // event may have announced bytes no receive has re-armed for, and the loop asks.
    if (ahead_start_ == ahead_end_ && !announced_since_ahead_) last_outcome_ = ahead_outcome_;
  }
  unannounced_ahead_ = ahead_start_ < ahead_end_;
  return static_cast<int>(count);
}

// Bytes held ahead are announced by no system event. When a receive leaves some and no
// receive loop goes on to read them (it ended: a handler that read part and stopped, an error,
// a receive made outside a loop), a message of the socket's own brings the next pass, as the
// system's event does for bytes left in it. A handler that reads nothing is not called again
// for them until something new comes, as for those.
bool ReceiveBookkeeping::ShouldAnnounceAhead(bool handle_open, bool paused) {
  if (loops_ > 0 || !unannounced_ahead_) return false;
  unannounced_ahead_ = false;
  return BytesAhead(handle_open) > 0 && !paused && !recheck_pending_;
}
