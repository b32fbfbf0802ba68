#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "VelkSurfaceExport.h"
#include "foundation/KoArray.h"
#include "platform/geometry/KoGePoint3d.h"

class VelkSurfaceContoursIterator;

// One stored contour, as generation stores it and as getContour copies it out.
struct VelkSurfaceContour {
    KoGePoint3d firstPoint;  // the adder's; (0, 0, 0) from generation
    KoGePoint3d secondPoint; // the adder's; (0, 0, 0) from generation
    double elevation = 0.0;  // z of the polyline's first point
    std::uint32_t id = 0xFFFFFFFFu;
    bool specific = false; // at one of the request's specific elevations
    bool closed = false;
    bool depression = false; // a closed contour around lower ground
    bool major = false;
    bool spare = false;   // generation always stores false
    bool outside = false; // from the outside callback: outside the request's polygons
    KoArray<KoGePoint3d> points;
};

// The order of stored contours: by name, then id, then elevation; equal keys keep the order in
// which they were added. The extent is carried, not compared.
struct VELK_EXPORT VelkSurfaceContourKey {
    double elevation = 0.0;
    std::uint32_t id = 0xFFFFFFFFu;
    double minX = 0.0;
    double maxX = 0.0;
    double minY = 0.0;
    double maxY = 0.0;
    std::wstring name;

    bool operator<(const VelkSurfaceContourKey& other) const;
};

// Bits of an iterator query; a contour is selected when any requested bit matches it.
enum VelkSurfaceContourQueryType : std::uint32_t {
    kContourQueryMinor = 1,      // not major
    kContourQueryMajor = 2,      // major
    kContourQuerySpecific = 4,   // at a specific elevation
    kContourQueryNotOutside = 16, // not outside
    kContourQueryOutside = 32,   // outside
};

// The host's store of generated contours, filled by the surface's save operations, read by index or
// through an iterator, with named blocks of user bytes beside them.
class VELK_EXPORT VelkSurfaceContoursManager {
public:
    // A parallel manager generates on worker tasks and refuses requests with callbacks; a serial one
    // generates on the caller's thread.
    static std::unique_ptr<VelkSurfaceContoursManager> create(bool parallel);

    virtual ~VelkSurfaceContoursManager();
    VelkSurfaceContoursManager(const VelkSurfaceContoursManager&) = delete;
    VelkSurfaceContoursManager& operator=(const VelkSurfaceContoursManager&) = delete;

    // Removes every contour and every user-data block.
    virtual void clear() = 0;
    virtual bool hasContours() const = 0;
    // Stores a copy of size bytes under a new key (none for null data or a negative size); an
    // existing key keeps its bytes. Always true. A null key is the empty key.
    virtual bool setUserData(const wchar_t* key, const void* data, int size) = 0;
    // Copies at most the stored number of bytes, and at most size (a negative size counts as 0);
    // false when the key is not present.
    virtual bool getUserData(const wchar_t* key, void* data, int size) const = 0;
    // A full copy of the contour; false for an index outside 0 to count - 1.
    virtual bool getContour(int index, VelkSurfaceContour& out) const = 0;
    // The contour at the iterator's index; a shared empty contour when there is none.
    virtual const VelkSurfaceContour& getContour(const VelkSurfaceContoursIterator& iterator) const = 0;
    virtual VelkSurfaceContour& getContour(const VelkSurfaceContoursIterator& iterator) = 0;
    // The sum of the point counts of all contours.
    virtual std::uint32_t getNumberOfPoints() const = 0;
    // A copy of the contour's points; empty for an index out of range.
    virtual KoArray<KoGePoint3d> getContourPoints(int index) const = 0;
    // The last generation's status: 0 ok, 1 memory estimate above the budget, 2 callbacks given to a
    // parallel manager, 3 too many levels (parallel only).
    virtual std::uint32_t getStatus() const = 0;

protected:
    VelkSurfaceContoursManager() = default;
};

// Walks the contours of a manager that match a query in key order, over a selection made once when
// the iterator is created. Call begin before reading.
class VELK_EXPORT VelkSurfaceContoursIterator {
public:
    // Never empty; over a manager not made by VelkSurfaceContoursManager::create it is done at once.
    static std::unique_ptr<VelkSurfaceContoursIterator> create(const VelkSurfaceContoursManager* manager,
                                                               const VelkSurfaceContourQueryType& query);

    virtual ~VelkSurfaceContoursIterator();
    virtual void begin() = 0;
    virtual void next() = 0;
    virtual bool isDone() const = 0;
    // The current entry's key; a shared empty key when done.
    virtual const VelkSurfaceContourKey& getKey() const = 0;
    virtual std::uint32_t getCount() const = 0;
    // The current entry's contour index; 0xFFFFFFFF when done.
    virtual std::uint32_t getIndex() const = 0;

protected:
    VelkSurfaceContoursIterator() = default;
    // Copies carry nothing: each iterator keeps its own selection.
    VelkSurfaceContoursIterator(const VelkSurfaceContoursIterator&) {}
    VelkSurfaceContoursIterator& operator=(const VelkSurfaceContoursIterator&) { return *this; }
};
