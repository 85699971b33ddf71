// The console's exit status from the session's outcome: one row a way a command can end.

#include <gtest/gtest.h>

#include <ostream>

#include "app/cli/ExitStatus.h"

namespace quarrow::cli {
namespace {

// Checks ExitStatus against a table: a Row pairs a SessionOutcome and an ExitRule with the status
// expected of them, and a single parameterised test compares the two. The outcomes are built from
// the inside out, totals giving the batch counts, ended wrapping them as the last batch and with
// adding the session's own counts. A row left at {} has no batch at all, which is a different case
// from a batch with no good archives.
struct Row {
    const char* name;
    SessionOutcome outcome;
    ExitRule rule;
    int status;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Row;
// without it a failing row is printed as raw bytes.
void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

// done is set equal to size, so the batch counts as ended. good and bad need not add up to size:
// totals(3, 2, 0) leaves one archive that is neither.
BatchTotals totals(int size, int good, int bad) {
    BatchTotals t;
    t.size = t.done = size;
    t.good = good;
    t.bad = bad;
    return t;
}

SessionOutcome ended(const BatchTotals& t) {
    SessionOutcome o;
    o.lastBatch = t;
    return o;
}

// Works on a copy and overwrites all three counts, so the unused ones must be passed as 0.
SessionOutcome with(SessionOutcome o, qsizetype failureLines, qsizetype badRows, int notDone) {
    o.failureLines = failureLines;
    o.badRows = badRows;
    o.notDone = notDone;
    return o;
}

class ExitStatusTest : public ::testing::TestWithParam<Row> {};

TEST_P(ExitStatusTest, FollowsTheOutcome) {
    const Row& row = GetParam();
    EXPECT_EQ(ExitStatus(row.outcome, row.rule), row.status) << row.name;
}

const ExitRule kCounted3{.mustBeGood = 3};
// Lifts the failure for bad archives alone: four archives with one bad give 0, but two failure
// lines or two things not done still give 1.
const ExitRule kReportOnly{.badArchivesFail = false};

INSTANTIATE_TEST_SUITE_P(
    Outcomes, ExitStatusTest,
    ::testing::Values(
        Row{"nothing ran, nothing asked", {}, {}, 0},
        Row{"every archive good", ended(totals(3, 3, 0)), kCounted3, 0},
        Row{"one bad archive", ended(totals(3, 2, 1)), kCounted3, 1},
        Row{"a bad count fails without a count asked for", ended(totals(3, 0, 1)), {}, 1},
        // Unsupported, encrypted or a step of process not done: fewer good than asked.
        Row{"one archive neither good nor bad", ended(totals(3, 2, 0)), kCounted3, 1},
        Row{"no batch reached its end, a count asked for", {}, kCounted3, 1},
        Row{"a failure line in the status of files", with(ended(totals(2, 0, 0)), 1, 0, 0), {}, 1},
        Row{"a bad-archive row", with(ended(totals(2, 0, 0)), 0, 1, 0), {}, 1},
        Row{"an error told or a question unanswered", with({}, 0, 0, 1), {}, 1},
        Row{"interrupted", ended(totals(3, 3, 0)), ExitRule{.mustBeGood = 3, .interrupted = true}, 1},
        Row{"a report on a file area with bad archives", with(ended(totals(4, 3, 1)), 0, 1, 0),
            kReportOnly, 0},
        Row{"a report on a file area that failed a step", with(ended(totals(4, 4, 0)), 2, 0, 0),
            kReportOnly, 1},
        Row{"a report on a file area, an error told", with({}, 0, 0, 2), kReportOnly, 1}),
    [](const ::testing::TestParamInfo<Row>& info) { return "Row" + std::to_string(info.index); });

}  // namespace
}  // namespace quarrow::cli
