#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "VelkSurfaceContoursManager.h"

struct VelkSurfaceContoursParams;

// The store behind both kinds of manager: contours by index in the order added, the key map that
// orders them, and the user-data blocks.
class VelkSurfaceContoursManagerImp : public VelkSurfaceContoursManager {
public:
    using KeyMap = std::multimap<VelkSurfaceContourKey, std::uint32_t>;

    static constexpr std::uint32_t kStatusOk = 0;
    static constexpr std::uint32_t kStatusOverBudget = 1;
    static constexpr std::uint32_t kStatusCallbacksGiven = 2;
    static constexpr std::uint32_t kStatusTooManyLevels = 3;

    VelkSurfaceContoursManagerImp() = default;
    ~VelkSurfaceContoursManagerImp() override;

    void clear() override;
    bool hasContours() const override { return !m_contours.empty(); }
    bool setUserData(const wchar_t* key, const void* data, int size) override;
    bool getUserData(const wchar_t* key, void* data, int size) const override;
    bool getContour(int index, VelkSurfaceContour& out) const override;
    const VelkSurfaceContour& getContour(const VelkSurfaceContoursIterator& iterator) const override;
    VelkSurfaceContour& getContour(const VelkSurfaceContoursIterator& iterator) override;
    std::uint32_t getNumberOfPoints() const override;
    KoArray<KoGePoint3d> getContourPoints(int index) const override;
    std::uint32_t getStatus() const override { return m_status; }

    // Runs one request against its surface; the status tells a refusal.
    virtual bool generateContours(const VelkSurfaceContoursParams& request) = 0;

    // Appends a contour and returns its index. The points' storage moves into the contour; the
    // caller's array is left empty (grow length 8). The key's plan extent is that of the points,
    // or when given the one planExtent found for them before.
    int addContour(KoArray<KoGePoint3d>& points, double elevation, std::uint32_t id, bool specific, bool closed,
                   bool depression, const KoGePoint3d& first, const KoGePoint3d& second, bool major, bool spare,
                   bool outside, const VelkSurfaceContourKey* extent = nullptr);
    // A key holding only the plan extent of the points.
    static VelkSurfaceContourKey planExtent(const KoArray<KoGePoint3d>& points);
    // Removes every contour and key entry; user data stays.
    void clearContours();

    const KeyMap& keys() const { return m_keys; }
    const std::deque<VelkSurfaceContour>& contours() const { return m_contours; }

protected:
    void setStatus(std::uint32_t status) { m_status = status; }

private:
    std::deque<VelkSurfaceContour> m_contours;
    std::map<std::wstring, std::vector<unsigned char>> m_userData;
    KeyMap m_keys;
    std::uint32_t m_status = kStatusOk;
    // Handed out by the mutable getContour for an index without contour, emptied first.
    VelkSurfaceContour m_blank;
};

// Generation on the caller's thread; contours go to the request's callbacks.
class VelkSurfaceContoursManagerImpSerial : public VelkSurfaceContoursManagerImp {
public:
    bool generateContours(const VelkSurfaceContoursParams& request) override;
};

// Generation on worker tasks, stored in this manager; refuses requests with callbacks.
class VelkSurfaceContoursManagerImpParallel : public VelkSurfaceContoursManagerImp {
public:
    bool generateContours(const VelkSurfaceContoursParams& request) override;

    // The number of tasks for a level count: 1 below 3 hardware threads or 8 levels, otherwise
    // min(levels, threads - 2, 10, max(2, levels / 32 + 1)), so two hardware threads stay free.
    static std::uint32_t taskCount(std::uint32_t levels, std::uint32_t hardwareThreads);
    // The hardware threads the rule counts: the machine's unless a test set a number (0 clears it).
    static std::uint32_t hardwareThreads();
    static void setHardwareThreads(std::uint32_t threads);
};

// The save callbacks: the contour is stored in the manager given as data (its points are taken
// over), inside or outside the request's polygons. Always true.
bool addInsideContourCallback(const KoArray<KoGePoint3d>& polyline, bool major, bool closed, bool depression,
                              bool specific, void* manager);
bool addOutsideContourCallback(const KoArray<KoGePoint3d>& polyline, bool major, bool closed, bool depression,
                               bool specific, void* manager);
