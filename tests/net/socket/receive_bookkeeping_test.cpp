#include "net/socket/receive_bookkeeping.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

using Book = ReceiveBookkeeping;
constexpr std::uint64_t kHandle = 0x1F4;
constexpr std::uint64_t kOtherHandle = 0x1F8;
constexpr int kAhead = static_cast<int>(Book::kReceiveAhead);

// Bytes counted: what the system said waits, less what every receive took since.
TEST(ReceiveBookkeepingTest, WaitingIsTheLastCountLessWhatWasReceived) {
  struct Step {
    const char* what;
    std::optional<unsigned long> counted;  // the system's answer, when asked
    int received;                          // then a receive of this many (0: none)
    bool peek;
    std::optional<unsigned long> waiting;  // expected afterwards, without asking
  };
  const std::vector<Step> steps = {
      {"nothing known", std::nullopt, 0, false, std::nullopt},
      {"the system counts 1000", 1000ul, 0, false, 1000ul},
      {"a receive takes 300", std::nullopt, 300, false, 700ul},
      {"a peek takes nothing", std::nullopt, 500, true, 700ul},
      {"a receive takes more than counted", std::nullopt, 900, false, std::nullopt},
      {"the system counts 50", 50ul, 0, false, 50ul},
      {"a receive that would block forgets", std::nullopt, -1, false, std::nullopt},
      {"the system counts 80", 80ul, 0, false, 80ul},
      {"the end of the stream forgets", std::nullopt, -2, false, std::nullopt},
  };
  Book book;
  book.SystemCounted(std::nullopt);
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    if (step.counted) book.SystemCounted(step.counted);
    if (step.received != 0) book.SystemReceived(step.received < 0 ? 0 : step.received, step.peek);
    EXPECT_EQ(book.WaitingWithoutAsking(true, true), step.waiting);
  }
}

TEST(ReceiveBookkeepingTest, CountsAreTrustedOnStreamsOnlyAndFailedAsksForget) {
  Book book;
  book.SystemCounted(400ul);
  EXPECT_EQ(book.WaitingWithoutAsking(true, false), std::nullopt);  // a datagram socket asks
  EXPECT_EQ(book.WaitingWithoutAsking(true, true), 400ul);
  book.SystemCounted(std::nullopt);  // asking failed
  EXPECT_EQ(book.WaitingWithoutAsking(true, true), std::nullopt);
}

// How a pass of the receive loop ends, from what its last receive said of the stream.
TEST(ReceiveBookkeepingTest, PassEndFollowsTheLastReceive) {
  struct Case {
    const char* what;
    int received;  // from the system directly; 0: no receive in the pass
    int asked;
    bool to_the_end;
    Book::PassEnd expected;
  };
  const std::vector<Case> cases = {
      {"no receive", 0, 100, false, Book::PassEnd::kAskSystem},
      {"less than asked: the stream is empty", 40, 100, false, Book::PassEnd::kEmptied},
      {"less than asked, after the close", 40, 100, true, Book::PassEnd::kEmptied},
      {"all that was asked: the system announces the rest", 100, 100, false,
       Book::PassEnd::kLeftToEvent},
      {"all that was asked after the close: read on", 100, 100, true, Book::PassEnd::kAskSystem},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Book book;
    book.SystemCounted(500ul);
    book.PassStarted();
    if (c.received > 0) book.StreamReceived(c.received, c.asked);
    EXPECT_EQ(book.AfterPass(c.to_the_end), c.expected);
    // A stream that gave less than asked is empty: the old count is worthless.
    const bool emptied = c.received > 0 && c.received < c.asked;
    EXPECT_EQ(book.WaitingWithoutAsking(true, true).has_value(), !emptied);
    EXPECT_EQ(book.ConsumedTotal(), static_cast<std::uint64_t>(c.received));
  }
}

// Read events left behind by a loop that read on: each is asked about, a recheck answers
// many at once, and while it is on its way those of its handle are passed over.
TEST(ReceiveBookkeepingTest, ReadEventsLeftBehindAreAskedAboutOrPassedOver) {
  Book book;
  EXPECT_EQ(book.ClassifyReadEvent(kHandle), Book::ReadEvent::kDeliver);
  for (int pass = 0; pass < 3; ++pass) book.PassWentOn(true);
  EXPECT_FALSE(book.WorthARecheck(true));
  for (int event = 0; event < 3; ++event) {
    EXPECT_EQ(book.ClassifyReadEvent(kHandle), Book::ReadEvent::kAskSystem) << event;
  }
  EXPECT_EQ(book.ClassifyReadEvent(kHandle), Book::ReadEvent::kDeliver);

  for (std::uint32_t pass = 0; pass < Book::kEventsWorthARecheck; ++pass) {
    EXPECT_FALSE(book.WorthARecheck(true)) << pass;
    book.PassWentOn(true);
  }
  EXPECT_TRUE(book.WorthARecheck(true));
  EXPECT_FALSE(book.WorthARecheck(false));  // datagrams make no such events
  const std::uint32_t generation = book.NextRecheckGeneration();
  book.RecheckPosted(kHandle);
  book.EventsLeftBehindAnswered();
  EXPECT_FALSE(book.WorthARecheck(true));
  EXPECT_EQ(book.ClassifyReadEvent(kHandle), Book::ReadEvent::kStale);
  EXPECT_EQ(book.ClassifyReadEvent(kOtherHandle), Book::ReadEvent::kDeliver);
  EXPECT_FALSE(book.RecheckArrived(generation + 1));  // not the one awaited
  EXPECT_TRUE(book.RecheckArrived(generation));
  EXPECT_FALSE(book.RecheckArrived(generation));  // only once
  EXPECT_EQ(book.ClassifyReadEvent(kHandle), Book::ReadEvent::kDeliver);
}

TEST(ReceiveBookkeepingTest, PassesOverBytesHeldAheadLeaveNoEvents) {
  Book book;
  std::memset(book.AheadArea(), 'x', 10);
  book.TookAhead(10);
  book.PassWentOn(true);
  EXPECT_EQ(book.ClassifyReadEvent(kHandle), Book::ReadEvent::kDeliver);
  book.PassWentOn(false);  // a closed socket holds nothing ahead
  EXPECT_EQ(book.ClassifyReadEvent(kHandle), Book::ReadEvent::kAskSystem);
}

// A new connection forgets everything of the old one, and a recheck posted for it is no
// longer awaited.
TEST(ReceiveBookkeepingTest, NewConnectionForgetsTheOldOne) {
  Book book;
  const std::uint32_t first = book.Connection();
  book.SystemCounted(300ul);
  for (std::uint32_t pass = 0; pass < Book::kEventsWorthARecheck; ++pass) book.PassWentOn(true);
  const std::uint32_t generation = book.NextRecheckGeneration();
  book.RecheckPosted(kHandle);
  book.AheadArea()[0] = 'a';
  book.TookAhead(1);

  book.NewConnection();
  EXPECT_NE(book.Connection(), first);
  EXPECT_FALSE(book.RecheckPending());
  EXPECT_FALSE(book.RecheckArrived(generation));
  EXPECT_EQ(book.ClassifyReadEvent(kHandle), Book::ReadEvent::kDeliver);
  EXPECT_EQ(book.WaitingWithoutAsking(true, true), std::nullopt);
  EXPECT_EQ(book.BytesAhead(true), 0u);
  EXPECT_FALSE(book.WorthARecheck(true));
}

TEST(ReceiveBookkeepingTest, OnlySmallPlainReceivesInALoopTakeAhead) {
  EXPECT_TRUE(Book::TakesAhead(1, false, false));
  EXPECT_TRUE(Book::TakesAhead(kAhead - 1, false, false));
  EXPECT_FALSE(Book::TakesAhead(kAhead, false, false));
  EXPECT_FALSE(Book::TakesAhead(10, true, false));  // no receive loop to read the rest
  EXPECT_FALSE(Book::TakesAhead(10, false, true));  // out-of-band and the like
}

// Bytes taken ahead are given out in order; once they are gone the pass's outcome is what
// the receive that took them said of the system, unless a read event came since.
TEST(ReceiveBookkeepingTest, BytesAheadAreGivenOutInOrder) {
  struct Case {
    const char* what;
    int taken;                   // by the system's receive into the area
    bool event_between;          // a read event came after they were taken
    Book::Outcome last_outcome;  // after the last of them went out
  };
  const std::vector<Case> cases = {
      {"the system gave less than the area: empty", 100, false, Book::Outcome::kEmptied},
      {"the system filled the area: more may wait", kAhead, false, Book::Outcome::kFilled},
      {"an event came since: the loop asks", 100, true, Book::Outcome::kOther},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Book book;
    book.SystemCounted(1000ul);
    char* area = book.AheadArea();
    for (int i = 0; i < c.taken; ++i) area[i] = static_cast<char>('a' + i % 26);
    book.TookAhead(c.taken);
    if (c.event_between) book.ReadEventCame();
    EXPECT_EQ(book.BytesAhead(true), static_cast<std::uint32_t>(c.taken));
    EXPECT_EQ(book.BytesAhead(false), 0u);

    char peeked[3] = {};
    EXPECT_EQ(book.GiveAhead(peeked, 3, true), 3);
    EXPECT_EQ(std::string(peeked, 3), "abc");
    EXPECT_EQ(book.BytesAhead(true), static_cast<std::uint32_t>(c.taken));

    std::string received;
    std::vector<char> buffer(7);
    book.PassStarted();
    while (!book.AheadEmpty()) {
      EXPECT_EQ(book.LastOutcome(), Book::Outcome::kOther);
      const int count = book.GiveAhead(buffer.data(), static_cast<int>(buffer.size()), false);
      ASSERT_GT(count, 0);
      received.append(buffer.data(), static_cast<std::size_t>(count));
    }
    ASSERT_EQ(received.size(), static_cast<std::size_t>(c.taken));
    for (int i = 0; i < c.taken; ++i) {
      ASSERT_EQ(received[static_cast<std::size_t>(i)], static_cast<char>('a' + i % 26)) << i;
    }
    EXPECT_EQ(book.LastOutcome(), c.last_outcome);
    EXPECT_EQ(book.ConsumedTotal(), static_cast<std::uint64_t>(c.taken));
    // A system that gave less than the area holds nothing: its old count is forgotten.
    EXPECT_EQ(book.WaitingWithoutAsking(true, true).has_value(), c.taken == kAhead);
  }
}

TEST(ReceiveBookkeepingTest, BytesAheadCountAsWaiting) {
  Book book;
  book.SystemCounted(5000ul);
  book.AheadArea();
  book.TookAhead(kAhead);
  EXPECT_EQ(book.WaitingWithoutAsking(true, false), static_cast<unsigned long>(kAhead));
  book.ForgetBytesAhead();
  EXPECT_EQ(book.WaitingWithoutAsking(true, true), 5000ul);
}

// Bytes held ahead that a receive left are announced once, by the socket's own recheck, and
// only when no loop will read them, the socket is not paused and no recheck is on its way.
TEST(ReceiveBookkeepingTest, BytesLeftAheadAreAnnouncedOnceOutsideLoops) {
  struct Case {
    const char* what;
    bool in_loop;
    bool paused;
    bool recheck_pending;
    bool handle_open;
    int given;  // of the 10 taken
    bool announced;
  };
  const std::vector<Case> cases = {
      {"left outside a loop", false, false, false, true, 4, true},
      {"all given out", false, false, false, true, 10, false},
      {"a loop goes on to read them", true, false, false, true, 4, false},
      {"paused", false, true, false, true, 4, false},
      {"a recheck is on its way", false, false, true, true, 4, false},
      {"the handle is gone", false, false, false, false, 4, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Book book;
    std::memset(book.AheadArea(), 'z', 10);
    book.TookAhead(10);
    if (c.recheck_pending) book.RecheckPosted(kHandle);
    if (c.in_loop) book.LoopStarted();
    char buffer[10];
    book.GiveAhead(buffer, c.given, false);
    EXPECT_EQ(book.ShouldAnnounceAhead(c.handle_open, c.paused), c.announced);
    EXPECT_FALSE(book.ShouldAnnounceAhead(c.handle_open, c.paused));  // asked once
    if (c.in_loop) {
      // The loop's end asks again: a receive inside it left them unannounced.
      book.LoopEnded();
      EXPECT_TRUE(book.ShouldAnnounceAhead(c.handle_open, c.paused));
    }
  }
}

}  // namespace
