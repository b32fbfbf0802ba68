#pragma once

#include <string>
#include <utility>
#include <vector>

#include "VelkSurfaceExport.h"

class VelkAnalysisFormatNumber;

// The ways of splitting values into legend ranges.
struct VelkAnalysisSplitStrings {
    enum AlgoType : int {
        kEqualInterval = 0,        // equal widths between the minimum and the maximum
        kQuantile = 1,             // equal counts
        kStandardDeviation = 2,    // one standard deviation wide, from the minimum
        kMean = 3,                 // one mean (its magnitude) wide, from the minimum
        kMeanAbsoluteDeviation = 4 // one mean absolute deviation wide, from the minimum
    };
};

// One named entry of the algorithm table.
struct VelkAnalysisAlgoEntry {
    int type;
    std::wstring name;
};

// Divides values into ranges for an analysis legend: sorts them, keeps their statistics, splits them,
// cleans the group boundaries, counts the values per group and, with a number format, makes the
// legend's (upper bound, count) texts.
//
// A grouping is a list of group starts: ascending indices into the sorted values, the first 0. Group
// k holds the values from its start to the value before the next start (the last to the end).
class VELK_EXPORT VelkAnalysisDataGroup {
public:
    using GroupStarts = std::vector<unsigned int>;
    using ValueCounts = std::vector<std::pair<double, int>>;
    using Labels = std::vector<std::pair<std::wstring, std::wstring>>;

    // Statistics 0; the table holds the quantile, equal interval and standard deviation entries (in
    // this order) named by the resource texts 1006, 1005 and 1007.
    VelkAnalysisDataGroup();
    VelkAnalysisDataGroup(const VelkAnalysisDataGroup&) = default;
    VelkAnalysisDataGroup& operator=(const VelkAnalysisDataGroup&) = default;
    ~VelkAnalysisDataGroup() = default;

    // Appends the table's names in table order.
    void MakeAlgoList(std::vector<std::wstring>& names) const;
    // The first entry's name (quantile) for a type without an entry.
    std::wstring AlgoTypeToName(int type) const;
    // Exact, case-sensitive; the first entry's type (quantile) for an unknown name.
    int NameToAlgoType(const std::wstring& name) const;

    // Sorts the values, sets the statistics and splits them into at most count groups (a negative
    // count means one per value; the deviation and mean splits ignore count), then cleans the
    // starts with FixGroups. False for a NaN among the values: no starts, statistics 0, values left
    // as they were. A split cancelled through the progress service keeps the starts found so far.
    bool SplitData(VelkAnalysisSplitStrings::AlgoType type, int count, std::vector<double>& values,
                   GroupStarts& groupStarts, bool showProgress);
    bool SplitData(const std::wstring& name, int count, std::vector<double>& values, GroupStarts& groupStarts,
                   bool showProgress);

    // FixDuplicateIndices, then FixIndicesByValue; whether either changed the starts. False, starts
    // unchanged, when a start lies past the values.
    bool FixGroups(const std::vector<double>& values, GroupStarts& groupStarts);
    // Drops every start equal to the one before it in the list; whether the list became shorter.
    bool FixDuplicateIndices(GroupStarts& groupStarts);
    // Drops every start whose value lies within 1e-12 of the value at the start before it in the
    // list; whether the list became shorter. False, starts unchanged, when a start lies past the values.
    bool FixIndicesByValue(const std::vector<double>& values, GroupStarts& groupStarts);
    // (last value, number of values) per group. False, valCounts unchanged, for fewer than two values
    // or two starts, or starts that do not rise strictly from 0 within the values.
    bool MakeValCounts(const std::vector<double>& values, const GroupStarts& groupStarts, ValueCounts& valCounts);

    // Splits, rounds each group's upper value up to the format, counts the values again against the
    // rounded uppers, drops empty groups and labels the rest (upper, count). The counts add up to the
    // number of values: a last upper that rounding left below the largest value is raised by one
    // unit of the format. Returns the number of groups (0 for one group, none or a NaN value).
    int SplitAndFormat(const std::wstring& name, int count, VelkAnalysisFormatNumber& formatter,
                       const std::wstring& format, bool separators, std::vector<double>& values, ValueCounts& valCounts,
                       Labels& labels, bool showProgress);
    // By type through the table's names: a type without an entry splits by quantile.
    int SplitAndFormat(VelkAnalysisSplitStrings::AlgoType type, int count, VelkAnalysisFormatNumber& formatter,
                       const std::wstring& format, bool separators, std::vector<double>& values, ValueCounts& valCounts,
                       Labels& labels, bool showProgress);

    // The statistics of the last SplitData (population variance and deviations).
    double m_min = 0.0;
    double m_max = 0.0;
    double m_sum = 0.0;
    double m_mean = 0.0;
    double m_median = 0.0;
    double m_sumAbsDeviation = 0.0;
    double m_sumSqDeviation = 0.0;
    double m_meanAbsDeviation = 0.0;
    double m_variance = 0.0;
    double m_stdDeviation = 0.0;

private:
    void MakeAlgoTable();
    void computeStatistics(const std::vector<double>& values);
    // False when the progress service asked to cancel.
    bool progressTick() const;
    void SplitEqualInterval(unsigned count, double minimum, double maximum, const std::vector<double>& values,
                            GroupStarts& groupStarts) const;
    void SplitQuantile(unsigned count, const std::vector<double>& values, GroupStarts& groupStarts) const;
    void SplitByStep(double step, const std::vector<double>& values, GroupStarts& groupStarts) const;

    bool m_showProgress = false;
    std::vector<VelkAnalysisAlgoEntry> m_algorithms;
};
