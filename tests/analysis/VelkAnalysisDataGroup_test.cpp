/*
 * Checks how VelkAnalysisDataGroup sorts values, splits them into groups and turns the groups into
 * legend labels. A split is a list of starts, the index of each group's first value in the sorted
 * data, and a group runs up to the next start. Table tests pair small inputs with the expected
 * starts and labels, a random test checks that no value is lost or counted twice, and another
 * compares with reference results from a Python script. The splits sort their input in place, so
 * the table and random tests pass a fresh copy each time.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include "VelkAnalysisDataGroup.h"
#include "VelkAnalysisFormatNumber.h"
#include "platform/utility/VelkProgress.h"
#include "support/VelkScopedTempDir.h"

// POSIX leaves this declaration to the program; runProgram passes it on so the child gets the same
// environment.
extern char** environ;

namespace {

using Starts = VelkAnalysisDataGroup::GroupStarts;

// Descending on purpose: the expected starts fit only if the split sorts the values first.
std::vector<double> oneToTen()
{
    return {10, 9, 8, 7, 6, 5, 4, 3, 2, 1};
}

struct SplitCase {
    const char* name;
    std::vector<double> values;
    VelkAnalysisSplitStrings::AlgoType type;
    int count;
    // Indices into the sorted values, not into the order given above; empty when the split yields
    // no groups.
    Starts want;
};

TEST(AnalysisDataGroup, SplitsIntoTheGroupStartsOfEachAlgorithm)
{
    // With equal intervals 1 to 10 has width (10 - 1) / 3 = 3, so the bounds are 4 and 7, and a
    // value on a bound stays in the lower group. The mean case has width 6 / 6 = 1 from 0: groups
    // would start at 0, 4 and 5, and merging the last leaves {0, 4}. The mean absolute deviation
    // case has mean 2 and width 8.8 / 5 = 1.76, so 1.8 is the first value past the first bound.
    // For 0 to 9 the standard deviation is about 2.87, which puts bounds near 2.87 and 5.74.
    const SplitCase cases[] = {
        {"equal interval: 1-4, 5-7, 8-10", oneToTen(), VelkAnalysisSplitStrings::kEqualInterval, 3, {0, 4, 7}},
        {"quantile: the first group one larger", oneToTen(), VelkAnalysisSplitStrings::kQuantile, 3, {0, 4, 7}},
        {"quantile count above n is cut to n", {3, 1, 2}, VelkAnalysisSplitStrings::kQuantile, 7, {0, 1, 2}},
        {"a negative count means n", {3, 1, 2}, VelkAnalysisSplitStrings::kQuantile, -1, {0, 1, 2}},
        {"quantile count 0", oneToTen(), VelkAnalysisSplitStrings::kQuantile, 0, {}},
        {"the mean as width, the last group merged", {0, 0, 0, 1, 2, 3}, VelkAnalysisSplitStrings::kMean, 9, {0, 4}},
        {"a negative mean gives its magnitude as width",
         {0, 0, 0, -1, -2, -3},
         VelkAnalysisSplitStrings::kMean,
         9,
         {0, 2}},
        {"a zero mean gives no starts", {-2, -1, 1, 2}, VelkAnalysisSplitStrings::kMean, 9, {}},
        {"mean absolute deviation",
         {0, 0.6, 1.2, 1.8, 6.4},
         VelkAnalysisSplitStrings::kMeanAbsoluteDeviation,
         9,
         {0, 3}},
        {"equal values: no standard deviation groups", {4, 4, 4}, VelkAnalysisSplitStrings::kStandardDeviation, 3, {}},
        {"equal values: one equal interval", {4, 4, 4}, VelkAnalysisSplitStrings::kEqualInterval, 3, {0}},
        {"an unknown type splits by standard deviation",
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9},
         static_cast<VelkAnalysisSplitStrings::AlgoType>(9),
         3,
         {0, 3, 6}},
        {"no values", {}, VelkAnalysisSplitStrings::kStandardDeviation, 3, {}},
    };
    VelkAnalysisDataGroup group;
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> values = c.values;
        // A stale entry, so the cases that expect no starts show that the call empties the list.
        Starts starts = {99};
        EXPECT_TRUE(group.SplitData(c.type, c.count, values, starts, false));
        EXPECT_EQ(starts, c.want);
        EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
    }
}

TEST(AnalysisDataGroup, NaNAmongTheValuesFailsWithoutTouchingThem)
{
    VelkAnalysisDataGroup group;
    std::vector<double> values = {5, 1, 3};
    Starts starts;
    // A good split first fills the statistics with values other than zero; otherwise the zeros
    // expected after the failure would prove nothing.
    ASSERT_TRUE(group.SplitData(VelkAnalysisSplitStrings::kQuantile, 2, values, starts, false));
    EXPECT_EQ(group.m_mean, 3.0);

    std::vector<double> withNaN = {5, NAN, 1, 3};
    starts = {0, 2};
    EXPECT_FALSE(group.SplitData(VelkAnalysisSplitStrings::kQuantile, 2, withNaN, starts, false));
    EXPECT_TRUE(starts.empty());
    EXPECT_EQ(group.m_mean, 0.0);
    EXPECT_EQ(group.m_max, 0.0);
    EXPECT_EQ(group.m_stdDeviation, 0.0);
    // The first and last values still in their places show that the input was not sorted before
    // the NaN was found.
    EXPECT_EQ(withNaN[0], 5.0);
    EXPECT_EQ(withNaN[3], 3.0);

    VelkAnalysisFormatNumber formatter;
    // Both outputs start filled, so the checks below show that a failed call clears them instead
    // of leaving an old legend.
    VelkAnalysisDataGroup::ValueCounts counts = {{1.0, 1}};
    VelkAnalysisDataGroup::Labels labels = {{L"x", L"y"}};
    EXPECT_EQ(group.SplitAndFormat(VelkAnalysisSplitStrings::kQuantile, 2, formatter, L".1", false, withNaN, counts,
                                   labels, false),
              0);
    EXPECT_TRUE(counts.empty());
    EXPECT_TRUE(labels.empty());
}

// The expected numbers are exact in binary, so plain equality is enough. For 1 to 4 the mean is
// 2.5, the absolute deviations add up to 1.5 + 0.5 + 0.5 + 1.5 = 4 and the squares to 5. Both are
// divided by n, not n - 1: 4 / 4 = 1 and 5 / 4 = 1.25. That is also why a single value has
// variance 0.
TEST(AnalysisDataGroup, StatisticsOfOneAndOfSeveralValues)
{
    VelkAnalysisDataGroup group;
    std::vector<double> one = {7.5};
    Starts starts;
    group.SplitData(VelkAnalysisSplitStrings::kQuantile, 1, one, starts, false);
    EXPECT_EQ(group.m_min, 7.5);
    EXPECT_EQ(group.m_max, 7.5);
    EXPECT_EQ(group.m_sum, 7.5);
    EXPECT_EQ(group.m_mean, 7.5);
    EXPECT_EQ(group.m_median, 7.5);
    EXPECT_EQ(group.m_variance, 0.0);

    std::vector<double> four = {4, 1, 3, 2};
    group.SplitData(VelkAnalysisSplitStrings::kQuantile, 1, four, starts, false);
    EXPECT_EQ(group.m_sum, 10.0);
    EXPECT_EQ(group.m_median, 2.5);
    EXPECT_EQ(group.m_sumAbsDeviation, 4.0);
    EXPECT_EQ(group.m_sumSqDeviation, 5.0);
    EXPECT_EQ(group.m_meanAbsDeviation, 1.0);
    EXPECT_EQ(group.m_variance, 1.25);
}

TEST(AnalysisDataGroup, FixesAndCountsCheckTheStartsTheyAreGiven)
{
    VelkAnalysisDataGroup group;
    Starts starts = {0, 0, 3};
    EXPECT_TRUE(group.FixDuplicateIndices(starts));
    EXPECT_EQ(starts, (Starts{0, 3}));
    // 2 and 2 + 1e-13 are different doubles but count as equal, so the start at index 2 would part
    // equal values and is dropped. FixGroups removes the repeated 1 as well as that start.
    const std::vector<double> values = {1, 2, 2 + 1e-13, 3, 4};
    starts = {0, 1, 2, 3};
    EXPECT_TRUE(group.FixIndicesByValue(values, starts));
    EXPECT_EQ(starts, (Starts{0, 1, 3}));
    starts = {0, 1, 1, 2, 4};
    EXPECT_TRUE(group.FixGroups(values, starts));
    EXPECT_EQ(starts, (Starts{0, 1, 4}));

    VelkAnalysisDataGroup::ValueCounts counts;
    // Each group is listed by its last value and its size: starts {0, 1, 4} over five values give
    // the ranges 0 to 0, 1 to 3 and 4 to 4, so the sizes are 1, 3 and 1.
    ASSERT_TRUE(group.MakeValCounts(values, {0, 1, 4}, counts));
    EXPECT_EQ(counts, (VelkAnalysisDataGroup::ValueCounts{{1.0, 1}, {3.0, 3}, {4.0, 1}}));

    // Starts past the values, or not rising strictly from 0, are refused and nothing changes.
    for (const Starts& bad : {Starts{0, 5}, Starts{0, 2, 9}}) {
        Starts s = bad;
        EXPECT_FALSE(group.FixIndicesByValue(values, s));
        EXPECT_FALSE(group.FixGroups(values, s));
        EXPECT_EQ(s, bad);
    }
    // The lists below are refused for a start past the end, a first start other than 0, a repeat
    // and a fall. The lone {0} shows that a single group is refused too. Counts from the good call
    // must survive them all.
    const VelkAnalysisDataGroup::ValueCounts before = counts;
    for (const Starts& bad : {Starts{0, 5}, Starts{1, 2}, Starts{0, 2, 2}, Starts{0, 3, 1}, Starts{0}})
        EXPECT_FALSE(group.MakeValCounts(values, bad, counts));
    EXPECT_FALSE(group.MakeValCounts({1.0}, {0, 1}, counts));
    EXPECT_EQ(counts, before);
}

// Listing appends to what the vector holds. Names match by exact case, and an unknown name or a
// type without an entry falls back to quantile, in both directions.
TEST(AnalysisDataGroup, AlgorithmTable)
{
    VelkAnalysisDataGroup group;
    std::vector<std::wstring> names = {L"kept"};
    group.MakeAlgoList(names);
    EXPECT_EQ(names, (std::vector<std::wstring>{L"kept", L"Quantile", L"Equal interval", L"Standard deviation"}));
    EXPECT_EQ(group.NameToAlgoType(L"Equal interval"), VelkAnalysisSplitStrings::kEqualInterval);
    EXPECT_EQ(group.NameToAlgoType(L"equal interval"), VelkAnalysisSplitStrings::kQuantile);
    EXPECT_EQ(group.AlgoTypeToName(VelkAnalysisSplitStrings::kStandardDeviation), L"Standard deviation");
    EXPECT_EQ(group.AlgoTypeToName(VelkAnalysisSplitStrings::kMean), L"Quantile");
    const VelkAnalysisDataGroup copy = group;
    EXPECT_EQ(copy.AlgoTypeToName(0), L"Equal interval");
}

// One legend to build; each wanted label pairs the text of a group's upper bound with the text of
// its count.
struct LegendCase {
    const char* name;
    std::vector<double> values;
    VelkAnalysisSplitStrings::AlgoType type;
    int count;
    const wchar_t* format;
    bool separators;
    VelkAnalysisDataGroup::Labels want;
};

// Values are counted against the rounded uppers, not against the groups they were split into. With
// {1, 1.4, 2, 2.2} in two groups, the first upper 1.4 becomes 1, so 1.4 moves on to the next
// group; the last upper 2.2 would become 2 and lose 2.2, so it is raised to 3, and the counts are
// 1 and 3.
TEST(AnalysisDataGroup, LegendsCountEveryValueUnderItsRoundedUpper)
{
    // The values run from 0 to 249.9, so with the format 1,000 both uppers become 1,000: the first
    // group takes all 2500 and the empty second one is dropped.
    std::vector<double> many(2500);
    for (std::size_t k = 0; k < many.size(); ++k) many[k] = static_cast<double>(k) / 10.0;
    const LegendCase cases[] = {
        {"rounded up to the format",
         {0.12, 0.5, 0.77, 1.01},
         VelkAnalysisSplitStrings::kQuantile,
         2,
         L".1",
         false,
         {{L"0.6", L"2"}, {L"1.1", L"2"}}},
        {"a precision-0 last upper raised one unit",
         {1, 2, 3.4},
         VelkAnalysisSplitStrings::kQuantile,
         3,
         L"1",
         false,
         {{L"1", L"1"}, {L"2", L"1"}, {L"4", L"1"}}},
        {"the empty format's last upper raised one unit",
         {1, 2, 3.4000004},
         VelkAnalysisSplitStrings::kQuantile,
         3,
         L"",
         false,
         {{L"1.000000", L"1"}, {L"2.000000", L"1"}, {L"3.400001", L"1"}}},
        {"a nearest upper below its group's values passes them on",
         {1, 1.4, 2, 2.2},
         VelkAnalysisSplitStrings::kQuantile,
         2,
         L"1",
         false,
         {{L"1", L"1"}, {L"3", L"3"}}},
        {"groups left empty are dropped",
         {1, 2, 3, 4},
         VelkAnalysisSplitStrings::kQuantile,
         4,
         L"100",
         false,
         {{L"100", L"4"}}},
        {"counts with separators",
         many,
         VelkAnalysisSplitStrings::kQuantile,
         2,
         L"1,000",
         true,
         {{L"1,000", L"2,500"}}},
        {"one group gives no labels", {1, 2, 3}, VelkAnalysisSplitStrings::kQuantile, 1, L".1", false, {}},
        {"types without an entry split by quantile",
         {1, 2, 3, 4},
         VelkAnalysisSplitStrings::kMean,
         2,
         L"1",
         false,
         {{L"2", L"2"}, {L"4", L"2"}}},
    };
    VelkAnalysisDataGroup group;
    VelkAnalysisFormatNumber formatter;
    for (const LegendCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> values = c.values;
        VelkAnalysisDataGroup::ValueCounts counts;
        VelkAnalysisDataGroup::Labels labels;
        const int groups =
            group.SplitAndFormat(c.type, c.count, formatter, c.format, c.separators, values, counts, labels, false);
        EXPECT_EQ(labels, c.want);
        // The return value, the labels and the counts must agree in number, also when one group
        // gives none.
        EXPECT_EQ(groups, static_cast<int>(c.want.size()));
        EXPECT_EQ(counts.size(), c.want.size());
    }
}

// For random data of several scales, every algorithm and every listed format: the counts add up to
// the number of values, and each group holds exactly the values above the previous upper and not
// above its own.
TEST(AnalysisDataGroup, RandomLegendsAccountForEveryValue)
{
    VelkAnalysisDataGroup group;
    VelkAnalysisFormatNumber formatter;
    std::vector<std::wstring> formats;
    formatter.MakeFormatList(formats);
    // The empty format is valid but not in the list, so it is added by hand.
    formats.push_back(L"");
    // A fixed seed, so a failure comes back with the same data on the next run.
    std::mt19937 rng(21);
    for (const double scale : {0.37, 130.0, 2.5e9}) {
        // With the deviation as large as the mean, some of the values are negative at each scale.
        std::normal_distribution<double> normal(scale, scale);
        std::vector<double> data(300);
        for (double& v : data) v = normal(rng);
        for (int type = 0; type <= 4; ++type)
            for (const std::wstring& format : formats) {
                std::vector<double> values = data;
                VelkAnalysisDataGroup::ValueCounts counts;
                VelkAnalysisDataGroup::Labels labels;
                group.SplitAndFormat(static_cast<VelkAnalysisSplitStrings::AlgoType>(type), 6, formatter, format, true,
                                     values, counts, labels, false);
                // An empty legend is a valid result, as for a single group, and has no counts to
                // check.
                if (counts.empty()) continue;
                // Runs through the sorted values across all groups without a reset, so a value
                // left out or counted twice shifts the later checks or the final total.
                std::size_t next = 0;
                for (const auto& [upper, count] : counts) {
                    ASSERT_GT(count, 0);
                    for (int k = 0; k < count; ++k, ++next) ASSERT_LE(values[next], upper);
                    // The last group has no value after it, so reading values[next] there would
                    // run past the end.
                    if (next < values.size()) {
                        ASSERT_GT(values[next], upper);
                    }
                }
                ASSERT_EQ(next, values.size()) << "scale " << scale << " type " << type;
            }
    }
}

TEST(AnalysisDataGroup, CancelledSplitsKeepTheirStarts)
{
    // Asks to cancel at each query, so a split that reports progress stops at its first chance.
    struct Cancelling : VelkProgress::Listener {
        bool cancelRequested() override { return true; }
    } listener;
    VelkProgress::setListener(&listener);
    VelkAnalysisDataGroup group;
    std::vector<double> values = {0, 0, 0, 1, 2, 3};
    Starts starts;
    group.SplitData(VelkAnalysisSplitStrings::kMean, 9, values, starts, false);
    EXPECT_EQ(starts, (Starts{0, 4})); // no progress asked for: not cancelled
    group.SplitData(VelkAnalysisSplitStrings::kMean, 9, values, starts, true);
    EXPECT_EQ(starts, (Starts{0})); // stopped at the first value, the last start not removed
    // The listener is a local object, so it must be taken out before the test returns. The checks
    // above use EXPECT, not ASSERT, so a failure cannot skip this line.
    VelkProgress::setListener(nullptr);
}

// Runs a program from the PATH with its arguments, without a shell and with its output discarded;
// its exit status, -1 when it could not run.
int runProgram(std::vector<std::string> args)
{
    std::vector<char*> argv;
    // posix_spawnp wants writable char pointers, hence the arguments by value; the pointers stay
    // valid because args is not changed after this.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // These redirections apply in the child only; the test's own output is untouched.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns an error number instead of setting errno, and on failure there is no
    // child to wait for.
    if (spawned != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    // A child ended by a signal has no exit status and counts as not run.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

double relativeError(double got, double want)
{
    // The floor keeps a wanted value of 0 from dividing by zero: 0 against 0 gives 0, while
    // another result gives a huge error that fails the limit.
    return std::fabs(got - want) / std::max(std::fabs(want), 1e-300);
}

// The first Python that has numpy: the one on the PATH, else the system's (where Debian's
// python3-numpy lives even when another Python comes first on the PATH); empty when none has it.
std::string pythonWithNumpy()
{
    // A missing interpreter and a failed import both give a status other than 0, so the loop goes
    // on to the next candidate.
    for (const char* python : {"python3", "/usr/bin/python3"})
        if (runProgram({python, "-c", "import numpy"}) == 0) return python;
    return {};
}

// Writes random data to a file, lets the script compute the reference, then reads it back and
// compares. Starts are whole numbers and must match exactly; statistics may differ by rounding, so
// they get a relative limit.
TEST(AnalysisDataGroup, StatisticsAndStartsMatchNumpy)
{
    const std::string python = pythonWithNumpy();
    if (python.empty()) GTEST_SKIP() << "no python3 with numpy is installed";
    const VelkScopedTempDir dir;
    const std::vector<int> counts = {2, 3, 5, 7, 10};
    std::mt19937 rng(8);
    std::uniform_real_distribution<double> uniform(-40.0, 160.0);
    // 1001 divides evenly by 7 but leaves a remainder for 2, 3, 5 and 10, so quantiles with equal
    // and with unequal group sizes are both covered.
    std::vector<double> data(1001);
    for (double& v : data) v = uniform(rng);
    {
        // The block closes the stream, so the file is complete before the script reads it.
        std::ofstream input(dir.path() / "values.txt");
        for (const int c : counts) input << c << ' ';
        input << '\n';
        // 17 significant digits bring a double back unchanged; fewer would let the script work on
        // slightly different data.
        input.precision(17);
        for (const double v : data) input << v << '\n';
    }
    // The script is found beside this source file, so the source tree must be present when the
    // test runs.
    const auto script = std::filesystem::path(__FILE__).parent_path() / "VelkAnalysisDataGroup_reference.py";
    ASSERT_EQ(runProgram({python, script.string(), (dir.path() / "values.txt").string(),
                          (dir.path() / "reference.txt").string()}),
              0);
    std::map<std::string, double> statistics;
    std::map<std::string, Starts> starts;
    std::ifstream output(dir.path() / "reference.txt");
    for (std::string line; std::getline(output, line);) {
        std::istringstream words(line);
        std::string key;
        words >> key;
        // A line such as "quantile 2 0 501" is stored under "quantile2" with the starts {0, 501};
        // other lines hold a name and one number.
        if (key == "quantile" || key == "interval") {
            int count = 0;
            words >> count;
            Starts s;
            for (unsigned v; words >> v;) s.push_back(v);
            starts[key + std::to_string(count)] = s;
        } else {
            words >> statistics[key];
        }
    }
    VelkAnalysisDataGroup group;
    for (const int c : counts) {
        std::vector<double> values = data;
        Starts got;
        group.SplitData(VelkAnalysisSplitStrings::kQuantile, c, values, got, false);
        // A key absent from the reference gives an empty list here, so the comparison fails
        // instead of passing unnoticed.
        EXPECT_EQ(got, starts["quantile" + std::to_string(c)]) << c;
        group.SplitData(VelkAnalysisSplitStrings::kEqualInterval, c, values, got, false);
        EXPECT_EQ(got, starts["interval" + std::to_string(c)]) << c;
    }
    // These come from the last split, but the number of groups does not matter: each split sees
    // the same data.
    EXPECT_LT(relativeError(group.m_mean, statistics["mean"]), 1e-12);
    EXPECT_LT(relativeError(group.m_median, statistics["median"]), 1e-12);
    EXPECT_LT(relativeError(group.m_stdDeviation, statistics["std"]), 1e-12);
    EXPECT_LT(relativeError(group.m_meanAbsDeviation, statistics["mad"]), 1e-12);
}

} // namespace
