/*
 * Sorts a list of numbers, cuts it into consecutive groups by a chosen rule and turns the groups
 * into rounded upper bounds, counts and label texts. Groups travel as a list of start indices into
 * the sorted values: SplitData produces it, FixGroups thins it, MakeValCounts turns it into pairs
 * of upper value and count, and SplitAndFormat rounds those uppers and counts again. The
 * statistics members are refilled by each SplitData call and supply the range or step for the
 * split, so sorting and computeStatistics must come before it. The algorithm table maps types to
 * loaded names and back.
 */
#include "VelkAnalysisDataGroup.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "VelkAnalysisFormatNumber.h"
#include "VelkSurfaceRes.h"
#include "platform/utility/VelkProgress.h"
#include "platform/utility/VelkResString.h"

namespace {

// String resource ids of the algorithm names, loaded once into the table by MakeAlgoTable.
constexpr unsigned kEqualIntervalNameId = 1005;
constexpr unsigned kQuantileNameId = 1006;
constexpr unsigned kStandardDeviationNameId = 1007;
// Starts whose values differ by less than this begin the same group.
constexpr double kSameValue = 1e-12;
// A rounded last upper is raised at most this often to reach the largest value; one unit suffices
// for any format, the rest is room for the rounding of the text.
constexpr int kMaxRaises = 4;

// Guards the indexing of values by start. An empty start list passes; any start fails when values
// is empty.
bool startsLiePastValues(const std::vector<double>& values, const std::vector<unsigned int>& starts)
{
    return std::any_of(starts.begin(), starts.end(), [&](unsigned int s) { return s >= values.size(); });
}

// One unit of the format as the text shows it: the last decimal shown, or for a whole format
// 10^precision.
double formatUnit(const std::wstring& text, const std::wstring& format)
{
    std::wstring decimalSeparator, thousandsSeparator;
    VelkAnalysisFormatNumber::GetLocaleFormatting(decimalSeparator, thousandsSeparator);
    bool isDecimal = false;
    // The shown text is measured, not the format, because the empty format and the default
    // format's name produce decimals that the format string itself does not show. "12.35" has two
    // decimals, so the unit is 0.01. Without a separator in the text the digits of the format
    // decide: "100" gives precision 2 and a unit of 100, and the lower bound of 0 keeps the unit
    // at 1 or more.
    const std::size_t at = text.find(decimalSeparator);
    const int decimals = at == std::wstring::npos ? 0 : static_cast<int>(text.size() - at - 1);
    const int precision =
        at == std::wstring::npos
            ? std::max(VelkAnalysisFormatNumber::DeterminePrecision(format, decimalSeparator, isDecimal), 0)
            : -decimals;
    return std::pow(10.0, precision);
}

} // namespace

VelkAnalysisDataGroup::VelkAnalysisDataGroup()
{
    MakeAlgoTable();
}

// Appends without clearing, so it must run once per object. The order matters: the first entry,
// quantile, is the fallback of both lookups.
void VelkAnalysisDataGroup::MakeAlgoTable()
{
    VelkSurfaceRes resources;
    const std::pair<unsigned, int> entries[] = {
        {kQuantileNameId, VelkAnalysisSplitStrings::kQuantile},
        {kEqualIntervalNameId, VelkAnalysisSplitStrings::kEqualInterval},
        {kStandardDeviationNameId, VelkAnalysisSplitStrings::kStandardDeviation}};
    for (const auto& [id, type] : entries) {
        VelkResString name;
        name.loadString(id);
        m_algorithms.push_back({type, name.text()});
    }
}

// Appends to names and keeps what the caller already has in it.
void VelkAnalysisDataGroup::MakeAlgoList(std::vector<std::wstring>& names) const
{
    for (const VelkAnalysisAlgoEntry& entry : m_algorithms) names.push_back(entry.name);
}

// A type without an entry, such as kMean, gets the first entry's name. front() relies on the
// constructor having filled the table.
std::wstring VelkAnalysisDataGroup::AlgoTypeToName(int type) const
{
    for (const VelkAnalysisAlgoEntry& entry : m_algorithms)
        if (entry.type == type) return entry.name;
    return m_algorithms.front().name;
}

int VelkAnalysisDataGroup::NameToAlgoType(const std::wstring& name) const
{
    for (const VelkAnalysisAlgoEntry& entry : m_algorithms)
        if (entry.name == name) return entry.type;
    return m_algorithms.front().type;
}

// The name is resolved through the table, so an unknown name splits by quantile.
bool VelkAnalysisDataGroup::SplitData(const std::wstring& name, int count, std::vector<double>& values,
                                      GroupStarts& groupStarts, bool showProgress)
{
    return SplitData(static_cast<VelkAnalysisSplitStrings::AlgoType>(NameToAlgoType(name)), count, values, groupStarts,
                     showProgress);
}

// Sorts the caller's values in place, and the returned starts index that sorted order. False is
// returned only for a NaN, with values left unsorted, no starts and all statistics zero. True does
// not promise any groups: empty values, a count of 0 or a zero step leave groupStarts empty.
bool VelkAnalysisDataGroup::SplitData(VelkAnalysisSplitStrings::AlgoType type, int count, std::vector<double>& values,
                                      GroupStarts& groupStarts, bool showProgress)
{
    groupStarts.clear();
    // Clearing first keeps the statistics of an earlier call from surviving the early return
    // below.
    computeStatistics({});
    m_showProgress = showProgress;
    // A NaN has no place in the order: sorting with it would be undefined.
    if (std::any_of(values.begin(), values.end(), [](double v) { return std::isnan(v); })) return false;
    std::sort(values.begin(), values.end());
    computeStatistics(values);
    // No more groups than values, which gives SplitQuantile at least one value per group. Only the
    // equal interval and quantile splits use the count; the others get their number of groups from
    // the step.
    const auto groups = static_cast<unsigned>(std::min<std::uint64_t>(static_cast<unsigned>(count), values.size()));
    switch (type) {
    case VelkAnalysisSplitStrings::kEqualInterval:
        SplitEqualInterval(groups, m_min, m_max, values, groupStarts);
        break;
    case VelkAnalysisSplitStrings::kQuantile:
        SplitQuantile(groups, values, groupStarts);
        break;
    // The statistic itself serves as the width of a group here and in the two cases below.
    case VelkAnalysisSplitStrings::kMean:
        SplitByStep(m_mean, values, groupStarts);
        break;
    case VelkAnalysisSplitStrings::kMeanAbsoluteDeviation:
        SplitByStep(m_meanAbsDeviation, values, groupStarts);
        break;
    default:
        SplitByStep(m_stdDeviation, values, groupStarts);
        break;
    }
    FixGroups(values, groupStarts);
    return true;
}

// Only the median needs ascending values. The variance divides by n, not n - 1. A single value is
// its own minimum, maximum, sum, mean and median, with all deviations zero.
void VelkAnalysisDataGroup::computeStatistics(const std::vector<double>& values)
{
    m_min = m_max = m_sum = m_mean = m_median = 0.0;
    m_sumAbsDeviation = m_sumSqDeviation = m_meanAbsDeviation = m_variance = m_stdDeviation = 0.0;
    const std::size_t n = values.size();
    if (n == 0) return;
    m_min = m_max = m_sum = m_mean = m_median = values[0];
    if (n == 1) return;
    // The sum was preset to the first value for the single-value case and would otherwise count it
    // twice.
    m_sum = 0.0;
    for (const double v : values) {
        if (v < m_min) m_min = v;
        if (v > m_max) m_max = v;
        m_sum += v;
    }
    const double perValue = 1.0 / static_cast<double>(n);
    m_mean = m_sum * perValue;
    for (const double v : values) {
        m_sumAbsDeviation += std::fabs(v - m_mean);
        m_sumSqDeviation += (v - m_mean) * (v - m_mean);
    }
    m_meanAbsDeviation = m_sumAbsDeviation * perValue;
    m_variance = m_sumSqDeviation * perValue;
    m_stdDeviation = std::sqrt(m_variance);
    m_median = n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) * 0.5;
}

// True means carry on. VelkProgress is not called at all when progress is off. On a cancel the
// split functions return with the starts found so far, and SplitData goes on with those, the last
// group reaching to the end of the values.
bool VelkAnalysisDataGroup::progressTick() const
{
    return !m_showProgress || !VelkProgress::tickStatusWithCancel();
}

void VelkAnalysisDataGroup::SplitEqualInterval(unsigned count, double minimum, double maximum,
                                               const std::vector<double>& values, GroupStarts& groupStarts) const
{
    if (count < 1) return;
    // One width per jump: a value past several widths starts one group and the limit catches up
    // over the following values.
    const double width = (maximum - minimum) / count;
    double limit = minimum + width;
    groupStarts.assign(1, 0);
    // With 0, 9, 9.5, 10 and five groups the width is 2: 9 passes the limit 2, 9.5 passes 4 and 10
    // passes 6, giving starts 0, 1, 2, 3. When all values are equal the width is 0, no value
    // passes the limit and one group remains.
    for (std::size_t i = 1; i < values.size(); ++i) {
        if (!progressTick()) return;
        if (values[i] > limit) {
            groupStarts.push_back(static_cast<unsigned int>(i));
            limit += width;
        }
    }
}

void VelkAnalysisDataGroup::SplitQuantile(unsigned count, const std::vector<double>& values,
                                          GroupStarts& groupStarts) const
{
    if (count == 0) return;
    const std::size_t size = values.size() / count;
    std::size_t larger = values.size() % count; // the first groups hold one value more
    groupStarts.assign(1, 0);
    // Ten values in three groups give size 3 with one left over, so the starts are 0, 4, 7 and the
    // groups hold 4, 3 and 3 values.
    for (unsigned k = 1; k < count; ++k) {
        if (!progressTick()) return;
        std::size_t next = groupStarts.back() + size;
        if (larger > 0) {
            ++next;
            --larger;
        }
        groupStarts.push_back(static_cast<unsigned int>(next));
    }
}

void VelkAnalysisDataGroup::SplitByStep(double step, const std::vector<double>& values, GroupStarts& groupStarts) const
{
    // A mean at or below zero still gives a width; a zero width would give every value a group.
    step = std::fabs(step);
    // Written as a negated comparison so that a NaN step is refused too.
    if (!(step > 0.0) || values.empty()) return;
    groupStarts.assign(1, 0);
    double limit = values[0] + step;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (!progressTick()) return;
        if (values[i] > limit) {
            groupStarts.push_back(static_cast<unsigned int>(i));
            limit += step;
        }
    }
    // For 1 to 6 with step 2 the loop finds starts 0, 3, 5, and dropping 5 leaves the groups 1 to
    // 3 and 4 to 6. If no value passed the first limit the list becomes empty, which MakeValCounts
    // rejects.
    groupStarts.pop_back(); // the last group joins the one before it
}

// The result tells whether a start was removed, not whether the list is usable: it is also false
// when a start lies past the values.
bool VelkAnalysisDataGroup::FixGroups(const std::vector<double>& values, GroupStarts& groupStarts)
{
    if (startsLiePastValues(values, groupStarts)) return false;
    // Both results are stored first, since joining the calls with || would skip the second pass
    // whenever the first removed something.
    const bool duplicates = FixDuplicateIndices(groupStarts);
    const bool sameValues = FixIndicesByValue(values, groupStarts);
    return duplicates || sameValues;
}

bool VelkAnalysisDataGroup::FixDuplicateIndices(GroupStarts& groupStarts)
{
    if (groupStarts.size() < 2) return false;
    GroupStarts kept(1, groupStarts[0]);
    for (std::size_t k = 1; k < groupStarts.size(); ++k)
        if (groupStarts[k] != groupStarts[k - 1]) kept.push_back(groupStarts[k]);
    const bool shorter = kept.size() < groupStarts.size();
    groupStarts.swap(kept);
    return shorter;
}

// Drops a start whose value equals that of the start before it in the incoming list. Values 1, 2,
// 2, 3 with starts 0, 1, 2, 3 keep 0, 1, 3.
bool VelkAnalysisDataGroup::FixIndicesByValue(const std::vector<double>& values, GroupStarts& groupStarts)
{
    if (groupStarts.size() < 2 || startsLiePastValues(values, groupStarts)) return false;
    GroupStarts kept(1, groupStarts[0]);
    for (std::size_t k = 1; k < groupStarts.size(); ++k)
        if (std::fabs(values[groupStarts[k - 1]] - values[groupStarts[k]]) >= kSameValue)
            kept.push_back(groupStarts[k]);
    const bool shorter = kept.size() < groupStarts.size();
    groupStarts.swap(kept);
    return shorter;
}

// Needs at least two groups, the first start at 0, and starts that strictly increase and stay
// inside the values; otherwise it returns false and leaves valCounts untouched. Each upper is the
// last value before the next start: 1, 2, 4, 7, 9 with starts 0, 2, 4 give (2, 2), (7, 2), (9, 1).
bool VelkAnalysisDataGroup::MakeValCounts(const std::vector<double>& values, const GroupStarts& groupStarts,
                                          ValueCounts& valCounts)
{
    const std::size_t n = values.size(), groups = groupStarts.size();
    if (n < 2 || groups < 2 || groupStarts[0] != 0 || groupStarts[groups - 1] >= n) return false;
    for (std::size_t k = 1; k < groups; ++k)
        if (groupStarts[k] <= groupStarts[k - 1]) return false;
    valCounts.clear();
    for (std::size_t k = 0; k + 1 < groups; ++k)
        valCounts.emplace_back(values[groupStarts[k + 1] - 1], static_cast<int>(groupStarts[k + 1] - groupStarts[k]));
    valCounts.emplace_back(values[n - 1], static_cast<int>(n - groupStarts[groups - 1]));
    return true;
}

int VelkAnalysisDataGroup::SplitAndFormat(VelkAnalysisSplitStrings::AlgoType type, int count,
                                          VelkAnalysisFormatNumber& formatter, const std::wstring& format,
                                          bool separators, std::vector<double>& values, ValueCounts& valCounts,
                                          Labels& labels, bool showProgress)
{
    return SplitAndFormat(AlgoTypeToName(type), count, formatter, format, separators, values, valCounts, labels,
                          showProgress);
}

// Returns the number of groups left after rounding, which can be lower than count, or 0 with empty
// outputs when there is no split into two or more groups.
int VelkAnalysisDataGroup::SplitAndFormat(const std::wstring& name, int count, VelkAnalysisFormatNumber& formatter,
                                          const std::wstring& format, bool separators, std::vector<double>& values,
                                          ValueCounts& valCounts, Labels& labels, bool showProgress)
{
    valCounts.clear();
    labels.clear();
    GroupStarts starts;
    if (!SplitData(name, count, values, starts, showProgress) || !MakeValCounts(values, starts, valCounts)) return 0;
    // Half a unit is added before rounding, so with format "10" an upper of 12 becomes 17 and then
    // 20. Reading the text back makes the bound used for counting the same as the one shown.
    for (auto& [upper, n] : valCounts)
        upper = formatter.StringToNumber(formatter.FormatNum(upper, format, false, true));
    // Formats that round to the nearest unit (precision 0, the empty format) can leave the last upper
    // under the largest value, which the count below would then lose.
    double& last = valCounts.back().first;
    // With format "1" a largest value of 12.3 gives a last upper of 12; one raise makes it 13, and
    // the value is counted.
    for (int raise = 0; raise < kMaxRaises && last < values.back(); ++raise) {
        const double unit = formatUnit(formatter.FormatNum(last, format, false, false), format);
        last = formatter.StringToNumber(formatter.FormatNum(last + unit, format, false, false));
    }
    // Each group takes, in order, the remaining values up to its rounded upper.
    std::size_t next = 0;
    // The counts from MakeValCounts are replaced because rounding moves values between groups. For
    // 3, 12, 18, 35 with starts 0, 2 and format "10" the uppers become 20 and 40, and the counts
    // change from 2 and 2 to 3 and 1.
    for (auto& [upper, n] : valCounts) {
        const std::size_t first = next;
        while (next < values.size() && values[next] <= upper) ++next;
        n = static_cast<int>(next - first);
    }
    // When two uppers round to the same number, the first group takes all the values and the
    // second is left empty. Removal comes before labelling so that labels and valCounts match
    // index by index.
    valCounts.erase(std::remove_if(valCounts.begin(), valCounts.end(), [](const auto& g) { return g.second == 0; }),
                    valCounts.end());
    for (const auto& [upper, n] : valCounts)
        labels.emplace_back(formatter.FormatNum(upper, format, separators, false),
                            formatter.FormatNum(static_cast<double>(n), L"1", separators, false));
    return static_cast<int>(valCounts.size());
}
