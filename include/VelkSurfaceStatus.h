#pragma once

#include <cstdint>

// Index value that means no point, no triangle or no record.
inline constexpr std::uint32_t kNoIndex = 0xFFFFFFFFu;

// Result of building, editing and query operations on a surface.
struct VelkSurfaceStatus {
    enum Status : int {
        kOk = 0,
        kInterrupted = 2,
        kInsufficientData = 3,
        kNoTriangles = 4,
        kInvalidPoint = 5,
        kOutsideSurface = 6,
        kTriangleNotVisible = 7,
        kNoRangePoints = 9,
        kNotNeighbors = 10,
        kNoOverlap = 11,
        kNoPointFound = 13,
        kFailed = 14,
        kNoEdgeFound = 17,
        kNotSwappable = 19,
        kInvalidBoundary = 22,
        kNoSnapshot = 25,
        kNoDownhillExit = 29,
        kBoundaryNotSimple = 30,
        kInconsistentTopology = 31,
        kNotCounterClockwise = 32,
        kCannotAddRecord = 33,
        kUnsupportedSecondSurface = 34,
        kUnsupportedSurface = 35,
    };
};
