#pragma once

#include <cstdint>

#include "VelkSurfaceExport.h"

// The TIN surface handle. The handle's operations come with the exported TIN interface; the types
// nested here are those that the TIN records and the TIN core already share with the host.
class VELK_EXPORT VelkSurfaceTin {
public:
    // Position of a vertex in a triangle record; 3 means none.
    enum VelkSurfaceTinTrianglePoint : std::uint32_t {
        kTrianglePoint0 = 0,
        kTrianglePoint1 = 1,
        kTrianglePoint2 = 2,
        kNoTrianglePoint = 3,
    };
    // Edge k of a triangle runs from vertex k to vertex k + 1 mod 3; 3 means none.
    enum VelkSurfaceTinTriangleEdge : std::uint32_t {
        kTriangleEdge0 = 0,
        kTriangleEdge1 = 1,
        kTriangleEdge2 = 2,
        kNoTriangleEdge = 3,
    };
    // Direction of a turn around a vertex: 0 crosses the edge that ends at the vertex
    // (counter-clockwise), 1 the edge that starts at it (clockwise).
    enum ClockwiseType : std::uint32_t {
        kCounterClockwise = 0,
        kClockwise = 1,
    };
    // A half-edge: a triangle and one of its edges.
    struct VelkSurfaceTinEdge {
        std::uint32_t triangle;
        std::uint32_t edge;
    };

    // The per-TIN option word; the default is 0xF0000008.
    enum VelkSurfaceTinGeneralOptions : std::uint32_t {
        kApplyMaximumTriangleSideLength = 0x1,
        kReportTriangulateProgress = 0x8,
        kExcludeElevationsLessThan = 0x10,
        kExcludeElevationsGreaterThan = 0x20,
        kCrossingBreaklinesUseExistingElevation = 0x100,
        kCrossingBreaklinesUseNewElevation = 0x200,
        kCrossingBreaklinesUseAverageElevation = 0x400,
        kApplyMaximumAngleFaceToBorder = 0x1000,
        kLowerLeftPointUsesType4Points = 0x1000000,
        kLowerLeftPointUsesType2And8Points = 0x10000000,
    };
    static constexpr std::uint32_t kDefaultGeneralOptions = 0xF0000008u;

    // Phase codes handed to the percent-complete callback.
    using VelkSurfaceTinTriangulatePhase = std::uint32_t;

    // Four (function, user data) pairs in this order: draw, percent complete, breakline crosses
    // breakline, breakline crosses point.
    struct VelkSurfaceTinTriangulateCallbacks {
        void (*draw)(unsigned triangle, VelkSurfaceTinTriangleEdge edge, bool, void* data) = nullptr;
        void* drawData = nullptr;
        void (*percentComplete)(VelkSurfaceTinTriangulatePhase phase, double percent, void* data) = nullptr;
        void* percentCompleteData = nullptr;
        bool (*breaklineCrossesBreakline)(unsigned firstEnd, unsigned secondEnd, unsigned triangle,
                                          VelkSurfaceTinTriangleEdge edge, double x, double y, void* data) = nullptr;
        void* breaklineCrossesBreaklineData = nullptr;
        bool (*breaklineCrossesPoint)(unsigned firstEnd, unsigned secondEnd, unsigned point, void* data) = nullptr;
        void* breaklineCrossesPointData = nullptr;
    };
};
