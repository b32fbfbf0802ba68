/*
 * Checks how a contour manager stores and gives back contours and user data, with contours added
 * by hand. Adding moves the points in and returns the next index; an iterator then walks the
 * contours by key, keeps to the kinds in its query and is passed back to the manager to fetch the
 * current one. An iterator has to be started with begin(), and its index is no longer valid once
 * the contours are cleared. User data is a separate store of byte blocks by key, which survives
 * clearing the contours alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "analysis/VelkSurfaceContoursIteratorImp.h"
#include "analysis/VelkSurfaceContoursManagerImp.h"

namespace {

// Two points spanning x0 to x1 and y 0 to 2, so that the box in the contour's key is known
// beforehand.
KoArray<KoGePoint3d> line(double z, double x0 = 0.0, double x1 = 1.0)
{
    KoArray<KoGePoint3d> points;
    points.append({x0, 0.0, z});
    points.append({x1, 2.0, z});
    return points;
}

struct Flags {
    bool specific, major, outside;
};

// Returns the index the manager gave. The points are a local array because addContour takes them
// over and leaves the array empty.
int add(VelkSurfaceContoursManagerImp& manager, double z, Flags flags = {false, false, false})
{
    KoArray<KoGePoint3d> points = line(z);
    return manager.addContour(points, z, 0xFFFFFFFFu, flags.specific, false, false, KoGePoint3d(), KoGePoint3d(),
                              flags.major, false, flags.outside);
}

// The count the iterator reports must match the number of contours visited, so each query that
// goes through here checks getCount as well.
std::vector<double> iterate(const VelkSurfaceContoursManager& manager, std::uint32_t query)
{
    auto it = VelkSurfaceContoursIterator::create(&manager, VelkSurfaceContourQueryType(query));
    std::vector<double> out;
    for (it->begin(); !it->isDone(); it->next()) out.push_back(manager.getContour(*it).elevation);
    EXPECT_EQ(it->getCount(), out.size());
    return out;
}

TEST(ContoursManager, ContoursIterateByKeyAndEqualKeysInTheOrderAdded)
{
    VelkSurfaceContoursManagerImpSerial manager;
    EXPECT_FALSE(manager.hasContours());
    // Indices follow the order of adding, here 0, 1, 2 for elevations 10, 5, 7, while iteration
    // goes by elevation.
    EXPECT_EQ(add(manager, 10), 0);
    EXPECT_EQ(add(manager, 5), 1);
    EXPECT_EQ(add(manager, 7), 2);
    KoArray<KoGePoint3d> points = line(5, 3.0, 4.0);
    EXPECT_EQ(manager.addContour(points, 5, 0xFFFFFFFFu, false, true, false, {1, 2, 3}, {4, 5, 6}, false, false, false), 3);
    // The points moved into the manager.
    EXPECT_EQ(points.length(), 0);
    EXPECT_EQ(points.growLength(), 8);
    EXPECT_EQ(iterate(manager, kContourQueryMinor | kContourQueryMajor), (std::vector<double>{5, 5, 7, 10}));

    auto it = VelkSurfaceContoursIterator::create(&manager, VelkSurfaceContourQueryType(kContourQueryMinor));
    it->begin();
    EXPECT_EQ(it->getIndex(), 1u);
    it->next();
    EXPECT_EQ(it->getIndex(), 3u);
    // The key carries the bounding box of the points, here x from 3 to 4 and y up to 2.
    EXPECT_EQ(it->getKey().minX, 3.0);
    EXPECT_EQ(it->getKey().maxX, 4.0);
    EXPECT_EQ(it->getKey().maxY, 2.0);
    const VelkSurfaceContour& contour = manager.getContour(*it);
    EXPECT_TRUE(contour.closed);
    EXPECT_EQ(contour.firstPoint, KoGePoint3d(1, 2, 3));
    EXPECT_EQ(contour.secondPoint, KoGePoint3d(4, 5, 6));
    // Four contours of two points each.
    EXPECT_EQ(manager.getNumberOfPoints(), 8u);
}

TEST(ContoursManager, QueriesSelectByKind)
{
    VelkSurfaceContoursManagerImpSerial manager;
    add(manager, 1, {false, false, false});
    add(manager, 2, {false, true, false});
    add(manager, 3, {true, false, true});
    add(manager, 4, {true, true, false});
    struct Case {
        const char* name;
        std::uint32_t query;
        std::vector<double> want;
    };
    // The kinds in a query add up: a contour is taken if it matches one of them, and taken once
    // even if it matches several. Major or specific gives 2 for being major, 3 for being specific
    // and 4 for being both. Minor and major together select everything.
    const Case kCases[] = {
        {"minor and major", kContourQueryMinor | kContourQueryMajor, {1, 2, 3, 4}},
        {"specific", kContourQuerySpecific, {3, 4}},
        {"none", 0, {}},
        {"not outside and outside", kContourQueryNotOutside | kContourQueryOutside, {1, 2, 3, 4}},
        {"outside", kContourQueryOutside, {3}},
        {"major or specific", kContourQueryMajor | kContourQuerySpecific, {2, 3, 4}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(iterate(manager, c.query), c.want);
    }
}

TEST(ContoursManager, IndicesOutOfRangeGiveNothing)
{
    VelkSurfaceContoursManagerImpSerial manager;
    add(manager, 1);
    VelkSurfaceContour out;
    EXPECT_FALSE(manager.getContour(-1, out));
    EXPECT_FALSE(manager.getContour(1, out));
    ASSERT_TRUE(manager.getContour(0, out));
    EXPECT_EQ(out.points.length(), 2);
    EXPECT_EQ(manager.getContourPoints(1).length(), 0);
    EXPECT_EQ(manager.getContourPoints(1).growLength(), 8);
    EXPECT_EQ(manager.getContourPoints(0).length(), 2);

    // A done iterator reads the empty contour; clearing invalidates older iterators' indices.
    auto it = VelkSurfaceContoursIterator::create(&manager, VelkSurfaceContourQueryType(kContourQueryMinor));
    EXPECT_TRUE(it->isDone());
    EXPECT_EQ(manager.getContour(*it).points.length(), 0);
    it->begin();
    manager.clearContours();
    EXPECT_EQ(manager.getContour(*it).points.length(), 0);
    // Through the base reference the non-const overload is chosen, which hands out a writable
    // contour even for an index that is no longer held. What is appended to it must not show up in
    // the next read.
    static_cast<VelkSurfaceContoursManager&>(manager).getContour(*it).points.append({1, 1, 1});
    EXPECT_EQ(static_cast<VelkSurfaceContoursManager&>(manager).getContour(*it).points.length(), 0);
}

// A manager that does not derive from VelkSurfaceContoursManagerImp, for checking that an iterator
// copes with a kind it cannot walk. The member exists only so that getContour has something to
// return by reference.
class OtherManager : public VelkSurfaceContoursManager {
public:
    void clear() override {}
    bool hasContours() const override { return false; }
    bool setUserData(const wchar_t*, const void*, int) override { return false; }
    bool getUserData(const wchar_t*, void*, int) const override { return false; }
    bool getContour(int, VelkSurfaceContour&) const override { return false; }
    const VelkSurfaceContour& getContour(const VelkSurfaceContoursIterator&) const override { return m_contour; }
    VelkSurfaceContour& getContour(const VelkSurfaceContoursIterator&) override { return m_contour; }
    std::uint32_t getNumberOfPoints() const override { return 0; }
    KoArray<KoGePoint3d> getContourPoints(int) const override { return {}; }
    std::uint32_t getStatus() const override { return 0; }

private:
    VelkSurfaceContour m_contour;
};

TEST(ContoursManager, AnIteratorOverAnotherKindOfManagerIsDoneAtOnce)
{
    OtherManager other;
    // The casts give both list elements one type, which the range-for needs. A foreign manager and
    // a null one must behave alike: nothing to visit and an index of 0xFFFFFFFF.
    for (const VelkSurfaceContoursManager* manager : {static_cast<const VelkSurfaceContoursManager*>(&other),
                                                      static_cast<const VelkSurfaceContoursManager*>(nullptr)}) {
        auto it = VelkSurfaceContoursIterator::create(manager, VelkSurfaceContourQueryType(kContourQueryMinor));
        it->begin();
        EXPECT_TRUE(it->isDone());
        EXPECT_EQ(it->getCount(), 0u);
        EXPECT_EQ(it->getIndex(), 0xFFFFFFFFu);
        EXPECT_EQ(it->getKey().elevation, 0.0);
    }
}

TEST(ContoursManager, UserDataKeepsTheFirstBlockAndNeverReadsPastIt)
{
    const auto manager = VelkSurfaceContoursManager::create(false);
    const char first[] = "abcd";
    const char second[] = "wxyz";
    EXPECT_TRUE(manager->setUserData(L"k", first, 4));
    // Setting a key that is already taken returns true as well, so the result does not tell
    // whether the new block was stored.
    EXPECT_TRUE(manager->setUserData(L"k", second, 4));
    char out[8];
    // The '#' fill shows which bytes a read has written, as those it leaves alone keep this value.
    std::memset(out, '#', sizeof out);
    EXPECT_TRUE(manager->getUserData(L"k", out, 4));
    EXPECT_EQ(std::string(out, 4), "abcd");
    // Asking for more copies only what was stored; a negative size copies nothing.
    std::memset(out, '#', sizeof out);
    EXPECT_TRUE(manager->getUserData(L"k", out, 8));
    EXPECT_EQ(std::string(out, 8), "abcd####");
    std::memset(out, '#', sizeof out);
    EXPECT_TRUE(manager->getUserData(L"k", out, -3));
    EXPECT_EQ(std::string(out, 1), "#");
    EXPECT_FALSE(manager->getUserData(L"never", out, 4));
    // Null data stores an empty block; a negative size too; a null key is the empty key.
    EXPECT_TRUE(manager->setUserData(L"empty", nullptr, 16));
    EXPECT_TRUE(manager->setUserData(L"negative", first, -1));
    EXPECT_TRUE(manager->setUserData(nullptr, first, 2));
    std::memset(out, '#', sizeof out);
    EXPECT_TRUE(manager->getUserData(L"empty", out, 8));
    EXPECT_TRUE(manager->getUserData(L"negative", out, 8));
    EXPECT_EQ(out[0], '#');
    EXPECT_TRUE(manager->getUserData(L"", out, 8));
    EXPECT_EQ(std::string(out, 2), "ab");

    // clearContours keeps user data; clear removes it.
    auto& imp = static_cast<VelkSurfaceContoursManagerImp&>(*manager);
    add(imp, 3);
    imp.clearContours();
    EXPECT_FALSE(manager->hasContours());
    EXPECT_TRUE(manager->getUserData(L"k", out, 4));
    // A contour is added again so that clear() has both a contour and user data to remove.
    add(imp, 3);
    manager->clear();
    EXPECT_FALSE(manager->hasContours());
    EXPECT_FALSE(manager->getUserData(L"k", out, 4));
}

TEST(ContoursManager, CreateMakesTheKindAskedFor)
{
    const auto parallel = VelkSurfaceContoursManager::create(true);
    const auto serial = VelkSurfaceContoursManager::create(false);
    // The dynamic_cast gives null for the wrong kind, so these two checks tell the kinds apart
    // without running a generation.
    EXPECT_NE(dynamic_cast<VelkSurfaceContoursManagerImpParallel*>(parallel.get()), nullptr);
    EXPECT_NE(dynamic_cast<VelkSurfaceContoursManagerImpSerial*>(serial.get()), nullptr);
    EXPECT_EQ(parallel->getStatus(), 0u);
    EXPECT_FALSE(serial->hasContours());
}

} // namespace
