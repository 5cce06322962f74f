// ReceiveBookkeeping: what a stream socket knows of its reading, and the decisions drawn from
// it, apart from the system calls (made by the socket, which reports each here).
//
// Three savings rest on it, each a trip to the system the socket need not make:
// - Bytes counted: of the bytes the system last said were waiting, those not read since are
//   still there (every receive of the socket is reported), so no need to ask again.
// - Read events expected: every pass of a receive loop that goes on while bytes wait leaves
//   a read event in the queue that may find nothing; such events are checked (or, after a
//   long loop, passed over until one recheck message of the socket's own asks once).
// - Bytes taken ahead: a small receive takes up to kReceiveAhead bytes from the system and
//   serves the next receives from them; no system event announces them, so the socket posts
//   a recheck for them when no receive loop goes on to read them.
// Everything belongs to one connection, told by its serial: a new handle (which may have the
// old one's value) forgets it all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

class ReceiveBookkeeping {
 public:
  static constexpr std::size_t kReceiveAhead = 256 * 1024;
  // A recheck message costs about as much as asking the system three times: worth it from
  // this many read events left behind.
  static constexpr std::uint32_t kEventsWorthARecheck = 8;

  // What the last receive of a pass says of the stream: it got less than it asked for (the
  // stream is empty now), or all of it (bytes may be left), or nothing of the kind.
  enum class Outcome : std::uint8_t { kOther, kEmptied, kFilled };
  // What a read event is worth.
  enum class ReadEvent : std::uint8_t {
    kDeliver,    // call the handlers
    kStale,      // its bytes were read already: pass it over
    kAskSystem,  // stale if the system holds nothing
  };
  // How a pass of the receive loop that read something ends.
  enum class PassEnd : std::uint8_t {
    kEmptied,      // the stream is empty: the loop ends, nothing waits
    kLeftToEvent,  // the system announces what is left: the loop ends
    kAskSystem,    // ask how many bytes wait (WaitingWithoutAsking, then the system)
  };

  // --- The connection ---------------------------------------------------------------------

  std::uint32_t Connection() const { return connection_; }
  // The socket got a new handle, or none: everything known is forgotten and the serial
  // moves on.
  void NewConnection();

  // --- Bytes counted and read ---------------------------------------------------------------

  // The system said `waiting` bytes wait (nullopt: asking failed).
  void SystemCounted(std::optional<unsigned long> waiting);
  // A receive from the system gave `count` (<= 0: would block, failed or ended).
  void SystemReceived(int count, bool peek);
  // A receive from the stream asking `size` bytes that got `count` (> 0) from the system
  // itself, not from the bytes taken ahead.
  void StreamReceived(int count, int size);
  // A receive of `count` bytes that reached a caller (any socket type).
  void Consumed(int count) { consumed_ += static_cast<std::uint64_t>(count); }
  std::uint64_t ConsumedTotal() const { return consumed_; }
  // How many bytes wait, when known without asking the system: those taken ahead, or on a
  // stream what is left of the system's last count.
  std::optional<unsigned long> WaitingWithoutAsking(bool handle_open, bool stream) const;

  // --- The receive loop ---------------------------------------------------------------------

  void LoopStarted() { ++loops_; }
  void LoopEnded() { --loops_; }
  void PassStarted() { last_outcome_ = Outcome::kOther; }
  Outcome LastOutcome() const { return last_outcome_; }
  // Where a pass goes after its handler read; `to_the_end` after the peer's close, when no
  // announcement comes and the loop reads on.
  PassEnd AfterPass(bool to_the_end) const;
  // The loop goes on while bytes wait: the system posted an event for what its receive left
  // (bytes held ahead make none).
  void PassWentOn(bool handle_open);

  // --- Read events and the recheck ------------------------------------------------------------

  // A read event came for the current handle (whether or not it is delivered).
  void ReadEventCame() { announced_since_ahead_ = true; }
  // Whether a read event for `handle` is worth delivering. For a stream whose socket holds no
  // received data above the system only; counts the event off when it asks.
  ReadEvent ClassifyReadEvent(std::uint64_t handle);
  // After a loop: whether the read events it left are many enough for one recheck.
  bool WorthARecheck(bool stream) const;
  // The events left behind are answered by the recheck just posted.
  void EventsLeftBehindAnswered() { events_left_ = 0; }
  bool RecheckPending() const { return recheck_pending_; }
  // The generation a recheck about to be posted carries.
  std::uint32_t NextRecheckGeneration() { return ++recheck_generation_; }
  void RecheckPosted(std::uint64_t handle);
  // A recheck message came: true when it is the one awaited (it is no longer pending).
  bool RecheckArrived(std::uint32_t generation);

  // --- Bytes taken ahead ----------------------------------------------------------------------

  std::uint32_t BytesAhead(bool handle_open) const {
    return handle_open ? ahead_end_ - ahead_start_ : 0;
  }
  bool AheadEmpty() const { return ahead_start_ == ahead_end_; }
  void ForgetBytesAhead();
  // Whether a receive of `size` bytes with `flags` other than peeking (`other_flags`) takes
  // bytes ahead: only a small plain receive inside a receive loop does.
  static bool TakesAhead(int size, bool no_receive_loop, bool other_flags) {
    return size < static_cast<int>(kReceiveAhead) && !no_receive_loop && !other_flags;
  }
  // The area the system's receive fills, kReceiveAhead bytes.
  char* AheadArea();
  // The system put `count` (> 0) bytes in AheadArea.
  void TookAhead(int count);
  // Copies up to `size` bytes held ahead into `buffer` (taking them unless `peek`); returns
  // how many.
  int GiveAhead(char* buffer, int size, bool peek);
  // Whether bytes held ahead need a recheck of their own now: a receive left some and no
  // receive loop will read them. Asked once per such receive.
  bool ShouldAnnounceAhead(bool handle_open, bool paused);

 private:
  Outcome StreamOutcome(int count, int size);

  std::uint32_t connection_ = 0;
  std::uint64_t consumed_ = 0;
  unsigned long known_waiting_ = 0;
  std::uint32_t events_left_ = 0;
  Outcome last_outcome_ = Outcome::kOther;
  int loops_ = 0;

  bool recheck_pending_ = false;
  std::uint64_t recheck_handle_ = 0;
  std::uint32_t recheck_generation_ = 0;

  std::unique_ptr<char[]> ahead_;
  std::uint32_t ahead_start_ = 0;
  std::uint32_t ahead_end_ = 0;
  Outcome ahead_outcome_ = Outcome::kOther;
  bool announced_since_ahead_ = false;
  bool unannounced_ahead_ = false;
};
