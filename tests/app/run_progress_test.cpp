/*
 * Tests RunPacer, which is told a run's elapsed milliseconds and says whether to pump messages and
 * show progress, and the count and status texts for a run.
 */
#include "app/run_progress.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// From the table: nothing is due before 500; at 500 both are; pumping is due again 50 ms after the
// last pump (550, 600), while progress waits until 750, 250 ms after it was last shown.
TEST(RunPacer, QuietFirstThenPumpsOftenAndShowsProgressLessOften) {
  struct Step {
    std::uint64_t at;
    bool pump, progress;
  } const steps[] = {
      {0, false, false},   {499, false, false}, {500, true, true},    {510, false, false},
      {550, true, false},  {599, false, false}, {600, true, false},   {750, true, true},
      {751, false, false}, {3000, true, true},  {3001, false, false}, {3050, true, false},
  };
  RunPacer pacer;
  for (const Step& step : steps) {
    const RunPacer::Due due = pacer.At(step.at);
    EXPECT_EQ(due.pump, step.pump) << step.at;
    EXPECT_EQ(due.progress, step.progress) << step.at;
  }
  EXPECT_TRUE(pacer.LongRun());
}

// Every step of 7 ms stays under kQuietMs, so nothing is ever due and LongRun stays false.
TEST(RunPacer, AShortRunNeverShowsItself) {
  RunPacer pacer;
  for (std::uint64_t at = 0; at < RunPacer::kQuietMs; at += 7) {
    const RunPacer::Due due = pacer.At(at);
    EXPECT_FALSE(due.pump || due.progress) << at;
  }
  EXPECT_FALSE(pacer.LongRun());
}

TEST(RunProgressTexts, CountsWithSeparators) {
  const std::vector<std::pair<std::uint64_t, const char*>> counts = {
      {0, "0"},
      {7, "7"},
      {999, "999"},
      {1000, "1,000"},
      {12345, "12,345"},
      {999999, "999,999"},
      {1000000, "1,000,000"},
      {18446744073709551615ull, "18,446,744,073,709,551,615"},
  };
  for (const auto& [count, text] : counts) EXPECT_EQ(FormatCount(count), text);
  EXPECT_EQ(RunStoppedText(12345), "一覧の作成を中止しました（12,345 件）");
  EXPECT_EQ(RunFinishedText(3), "一覧を作成しました（3 件）");
  EXPECT_EQ(RunProgressText(1500, "C:\\表\\x"),
            "一覧を作成中… 1,500 件（Esc キーで中止）　C:\\表\\x");
}

}  // namespace
