#pragma once

#include <cstdint>
#include <vector>

#include "VelkSurfaceExport.h"
#include "foundation/KoArray.h"
#include "platform/geometry/KoGePoint3d.h"

// Pull interfaces through which bulk input reaches a surface. Loading walks a reader to its end,
// may start it over for a second pass, and asks it for counts to size its work.

// Yields x, y, z one point at a time.
class VELK_EXPORT VelkPointReader {
public:
    VelkPointReader() = default;
    VelkPointReader(const VelkPointReader&) = default;
    VelkPointReader& operator=(const VelkPointReader&) = default;

    // Every reader here answers false.
    virtual bool query();
    // False past the last point; atEnd, when given, receives the opposite of the result.
    virtual bool nextPoint(double& x, double& y, double& z, bool* atEnd) = 0;
    virtual void startOver() = 0;
    virtual std::int32_t numPoints() = 0;
    virtual ~VelkPointReader();
};

// Yields one polygon at a time.
class VELK_EXPORT VelkFaceReader {
public:
    VelkFaceReader() = default;
    VelkFaceReader(const VelkFaceReader&) = default;
    VelkFaceReader& operator=(const VelkFaceReader&) = default;

    virtual bool nextFace(KoArray<KoGePoint3d>& face) = 0;
    virtual void startOver() = 0;
    virtual std::uint64_t numFaces() = 0;
    virtual void getXYLimits(double& minX, double& minY, double& maxX, double& maxY) = 0;
    virtual ~VelkFaceReader();
};

// Yields indexed points and faces; faces carry their own indices, which the consumer uses as
// triangle indices.
class VELK_EXPORT VelkPointAndFaceReader {
public:
    VelkPointAndFaceReader() = default;
    VelkPointAndFaceReader(const VelkPointAndFaceReader&) = default;
    VelkPointAndFaceReader& operator=(const VelkPointAndFaceReader&) = default;

    virtual bool nextPoint(bool* atEnd) = 0;
    virtual bool currentPoint(double& x, double& y, double& z, std::uint32_t& index) = 0;
    virtual bool nextFace(std::uint32_t& index) = 0;
    virtual bool currentFaceVisible(std::uint32_t& index, bool& visible) = 0;
    virtual bool currentFacePoints(std::uint32_t& p0, std::uint32_t& p1, std::uint32_t& p2) = 0;
    // Three unlocked edges; the result is that of currentFaceVisible for the current face.
    virtual bool currentFaceLockedEdges(bool& e0, bool& e1, bool& e2);
    virtual bool currentFaceNeighbors(std::uint32_t& neighbour0, std::uint32_t& neighbour1,
                                      std::uint32_t& neighbour2) = 0;
    virtual void startOverPoints() = 0;
    virtual void startOverFaces() = 0;
    virtual std::uint32_t numPoints() = 0;
    // 0: the consumer then sizes by numPoints.
    virtual std::uint32_t maxPointIndex();
    virtual std::uint32_t numFaces() = 0;
    // 0: the consumer then sizes by numFaces.
    virtual std::uint32_t maxFaceIndex();
    virtual ~VelkPointAndFaceReader();
};

// Yields one breakline (a polyline) at a time; the host implements it.
class VELK_EXPORT VelkBreaklinesReader {
public:
    virtual ~VelkBreaklinesReader() = default;
    // Replaces points by the next breakline; false past the last one.
    virtual bool nextBreakline(KoArray<KoGePoint3d>& points) = 0;
    virtual void startOver() = 0;
    virtual std::int32_t numBreaklines() = 0;

protected:
    VelkBreaklinesReader() = default;
    VelkBreaklinesReader(const VelkBreaklinesReader&) = default;
    VelkBreaklinesReader& operator=(const VelkBreaklinesReader&) = default;
};

// Delivers one point once.
class VELK_EXPORT VelkSinglePointReader : public VelkPointReader {
public:
    VelkSinglePointReader(double x, double y, double z);

    bool nextPoint(double& x, double& y, double& z, bool* atEnd) override;
    void startOver() override;
    std::int32_t numPoints() override;

private:
    double m_x;
    double m_y;
    double m_z;
    bool m_delivered = false;
};

// Delivers the points of an array it does not own; the array must outlive the reader, and points
// appended after construction are delivered too.
class VELK_EXPORT VelkArrayPointReader : public VelkPointReader {
public:
    explicit VelkArrayPointReader(const KoArray<KoGePoint3d>& points);

    bool nextPoint(double& x, double& y, double& z, bool* atEnd) override;
    void startOver() override;
    std::int32_t numPoints() override;

private:
    std::uint32_t m_next = 0;
    const KoArray<KoGePoint3d>* m_points;
};

// Delivers three consecutive points of an array (not owned) per triangle; a trailing incomplete
// triple is no face.
class VELK_EXPORT VelkMultiTriFaceReader : public VelkFaceReader {
public:
    explicit VelkMultiTriFaceReader(const KoArray<KoGePoint3d>& points);

    bool nextFace(KoArray<KoGePoint3d>& face) override;
    void startOver() override;
    std::uint64_t numFaces() override;
    // Over every point, the incomplete triple included; an empty array leaves the limits inverted.
    void getXYLimits(double& minX, double& minY, double& maxX, double& maxY) override;

private:
    const KoArray<KoGePoint3d>* m_points;
    std::uint32_t m_next = 0;
};

// Delivers the polygons of a vector it does not own.
class VELK_EXPORT VelkMultiPolyFaceReader : public VelkFaceReader {
public:
    explicit VelkMultiPolyFaceReader(const std::vector<KoArray<KoGePoint3d>>& polygons);

    bool nextFace(KoArray<KoGePoint3d>& face) override;
    void startOver() override;
    std::uint64_t numFaces() override;
    void getXYLimits(double& minX, double& minY, double& maxX, double& maxY) override;

private:
    const std::vector<KoArray<KoGePoint3d>>* m_polygons;
    std::uint32_t m_next = 0;
};
