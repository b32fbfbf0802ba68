// The engine's user-visible texts, looked up by numeric identifier.
#include <iterator>

namespace {

// The identifier of the first text; the others follow from their position alone, so 1046 selects
// index 46. Inserting or removing a text in the middle would shift the identifiers of the texts
// after it, so a new one belongs at the end, where it gets 1051.
constexpr unsigned kFirstId = 1000;

// Indexed by identifier - kFirstId. The texts formatted with arguments say so beside them.
constexpr const wchar_t* kTexts[] = {
    L"Applying boundary",                // 1000
    L"Triangulating points",             // 1001
    L"Adding faces",                     // 1002
    L"Smoothing flat faces",             // 1003
    L"Processing surface",               // 1004
    L"Equal interval",                   // 1005
    L"Quantile",                         // 1006
    L"Standard deviation",               // 1007
    L"Building the kriging matrix",      // 1008
    L"Connecting faces",                 // 1009
    L"Sampling visibility",              // 1010
    L"Minimum vertical distance",        // 1011
    L"Processing surface",               // 1012
    L"Clipping surface",                 // 1013
    L"Generating contours",              // 1014
    L"Processing surface",               // 1015
    L"Computing smoothed points",        // 1016
    L"Building the variogram",           // 1017
    L"Inserting breaklines",             // 1018
    L"Reading points and faces",         // 1019
    L"Processing surface",               // 1020
    L"Computing output points",          // 1021
    L"Processing surface",               // 1022
    L"Connecting locked edges",          // 1023
    L"Joining locked edge ends",         // 1024
    L"Tracing grid borders",             // 1025
    L"Tracing outer borders",            // 1026
    L"Tracing inner borders",            // 1027
    L"Minimizing flat faces",            // 1028
    L"Processing surface",               // 1029
    L"Processing surface",               // 1030
    L"Storing points",                   // 1031
    L"Vertical distance:",               // 1032
    L"Default",                          // 1033
    L"Adding breaklines",                // 1034
    L"Processing points",                // 1035
    L"Processing extra records",         // 1036
    L"Processing triangles",             // 1037
    L"Renumbering surface",              // 1038
    L"Nesting visibility regions",       // 1039
    L"Simplifying surface",              // 1040
    L"Computing simplification costs",   // 1041
    L"Sorting points into cells",        // 1042
    L"Collecting simplifiable points",   // 1043
    L"Smoothing:",                       // 1044
    L"Smoothing flat edges",             // 1045
    L"%s (step %d of %d)",               // 1046: a text, the step and the step count
    L"Processing surface",               // 1047
    L"Surface smoothing",                // 1048
    L"Preparing contour detail levels",  // 1049
    L"Preparing triangle detail levels", // 1050
};

} // namespace

// The text of the identifier, or null when it has none. The engine looks this function up by name.
extern "C" __attribute__((visibility("default"))) const wchar_t* VelkSurfaceResString(unsigned id)
{
    // The lower bound is tested first, so the unsigned subtraction is reached only when it cannot
    // wrap below zero. The upper bound follows the table's own size: with 51 texts, 1050 gives
    // index 50 and is found, while 1051 gives 51 and returns null.
    if (id < kFirstId || id - kFirstId >= std::size(kTexts)) return nullptr;
    // The result points at a string literal, so the caller must neither free nor change it. Texts
    // with arguments come back unformatted, so the caller of 1046 still has to fill in its
    // placeholders. Several identifiers share one wording, such as 1004 and 1012, so a text cannot
    // be traced back to a single identifier.
    return kTexts[id - kFirstId];
}
