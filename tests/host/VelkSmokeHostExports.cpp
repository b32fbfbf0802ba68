// Takes the address of every exported member of the surface and TIN handles, the TIN callback setter,
// the polygon inclusion tree and the services cache enabler, so that a body the engine lacks or a
// symbol it hides fails this program's link. Each overload is picked by its parameter list.
// (A virtual member's address is its slot, not its body; a missing override body still fails the
// link, through the engine's table of virtual functions.)
#include "VelkSmokeHost.h"

#include <cstring>
#include <functional>
#include <set>
#include <unordered_set>
#include <utility>
#include <vector>

#include "VelkPolygonInclusionTree.h"
#include "VelkSurfaceContoursManager.h"
#include "VelkSurfaceServicesCacheEnabler.h"
#include "VelkSurfaceReaders.h"
#include "VelkSurfaceTin.h"
#include "VelkSurfaceTinCallbackSetter.h"
#include "VelkSurfaceTinReaders.h"

// Acts as a link-time checklist of the engine's members: keepEveryExport names them one by one and
// calls none of them. For each entry, Pick narrows the name to one overload and hands back its
// pointer, and keep adds that pointer's bytes to g_sum and raises this counter. Protected members
// can't be named from a free function, so three deriving structs make those entries and
// keepEveryExport calls them last. The counter and the sum are running totals that nothing here
// resets, so a second call of keepEveryExport would double the count.
std::size_t g_exportCount = 0;

namespace {

// The overload with exactly these parameters (a pack of a class template cannot grow by deduction).
template <typename... Args>
struct Pick {
    // Matches non-const members. Args is already fixed by the struct, so only the return type R
    // and the class C are deduced. Given an overloaded name, the compiler tries each overload
    // against this pattern and accepts the name only if exactly one fits. For Pick<double,
    // double>::of(&VelkSurface::deleteLineAtXY), Args is double, double, C comes from the class
    // that declares the member, and R is whatever it returns. The return type is therefore not
    // checked by the list below.
    template <typename R, typename C>
    static constexpr auto of(R (C::*member)(Args...))
    {
        // The auto return type keeps the full pointer type, including class, return type and
        // const, so keep is instantiated with the member's exact type and no conversion takes
        // place on the way.
        return member;
    }
    // Const is part of a member function's type, so the pattern above would reject const members
    // and they need this one. The entries needn't say which kind they mean. If a class had a const
    // and a non-const overload with the same parameters, both patterns would fit and the call
    // would be ambiguous, which stops compilation.
    template <typename R, typename C>
    static constexpr auto of(R (C::*member)(Args...) const)
    {
        return member;
    }
    // The address of a static member is an ordinary function pointer with no class in its type, so
    // neither member pattern can take it. With this third form, a member can become static or stop
    // being static without a change to its entry, as long as its parameters stay the same.
    template <typename R>
    static constexpr auto of(R (*function)(Args...))
    {
        return function;
    }
};

// Folds the pointer's bytes into a sum the caller prints, so that no address can be optimised away.
std::size_t g_sum = 0;
// A template because the pointers differ in type and may differ in size: a pointer to member is
// often wider than a plain function pointer. It takes the pointer by value and reads only its
// representation; the function behind it is never called.
template <typename Pointer>
void keep(Pointer pointer)
{
    // Sized from the pointer itself. On a 64-bit platform with the Itanium C++ ABI, for example,
    // this is 16 bytes for a pointer to member and 8 for a static member's function pointer.
    unsigned char bytes[sizeof pointer];
    // A pointer to member can't be cast to an integer or to void*, so copying its bytes is the
    // portable way to look at its value.
    std::memcpy(bytes, &pointer, sizeof pointer);
    // Plain addition, so byte order has no influence: a pointer whose only non-zero bytes are 0x10
    // and 0x20 adds 48 wherever they stand. A 16-byte pointer adds at most 16 * 255 = 4080. The
    // sum depends on where the code is loaded and may differ between runs, so it can't be compared
    // with a fixed expected value.
    for (const unsigned char b : bytes) g_sum += b;
    // Counts calls, not distinct functions. A name listed for both VelkSurface and VelkSurfaceTin,
    // such as enumContourBands, counts twice.
    ++g_exportCount;
}

// The protected members, reached as a deriving host class reaches them.
struct HostVelkPolygonInclusionTree : VelkPolygonInclusionTree {
    // Static, so no tree object has to be built to reach the members. C++ lets a deriving class
    // form a pointer to a protected member only when it is named through the deriving class
    // itself, which is why each entry says &HostVelkPolygonInclusionTree:: and not
    // &VelkPolygonInclusionTree::.
    static void keepProtected()
    {
        // Although named through the host struct, the pointer's type refers to the class that
        // declares the member, so the symbol the linker looks for is the engine's and not one of
        // this struct.
        keep(Pick<VelkPolygonInclusionTreeNode*>::of(&HostVelkPolygonInclusionTree::eraseSubTree));
        keep(Pick<>::of(&HostVelkPolygonInclusionTree::init));
        // The node comes first and the polygon second, while insertParentOf below takes them the
        // other way round. Swapping the two types in either entry leaves no matching overload and
        // fails the compilation.
        keep(Pick<VelkPolygonInclusionTreeNode*, KoArray<KoGePoint3d>*>::of(
            &HostVelkPolygonInclusionTree::insertChildNode));
        keep(Pick<KoArray<KoGePoint3d>*, VelkPolygonInclusionTreeNode*>::of(
            &HostVelkPolygonInclusionTree::insertParentOf));
        // Both parameters have the same type, so this entry can't notice if their meaning is
        // exchanged in the engine's declaration; it pins down types and their order only.
        keep(Pick<VelkPolygonInclusionTreeNode*, VelkPolygonInclusionTreeNode*>::of(
            &HostVelkPolygonInclusionTree::insertSubTree));
        keep(Pick<>::of(&HostVelkPolygonInclusionTree::release));
    }
};
// Does for the protected members of VelkSurface what the struct above does for the tree. It adds
// no data and is never instantiated; deriving from the class is needed only for access.
struct HostVelkSurface : VelkSurface {
    static void keepProtected()
    {
        keep(Pick<>::of(&HostVelkSurface::createContourLODManager));
        // The same name is also taken through HostVelkSurfaceTin. Each entry resolves to the
        // member that name lookup finds first from its own class, so a redeclaration in
        // VelkSurfaceTin is covered separately from the one seen here.
        keep(Pick<>::of(&HostVelkSurface::createTriangleLODManager));
    }
};
// Kept apart from HostVelkSurface because a name looked up there can't find what VelkSurfaceTin
// adds or redeclares.
struct HostVelkSurfaceTin : VelkSurfaceTin {
    static void keepProtected()
    {
        keep(Pick<>::of(&HostVelkSurfaceTin::createTriangleLODManager));
        keep(Pick<>::of(&HostVelkSurfaceTin::imp));
        // VelkSurfaceTinImp appears only as a pointer, so a forward declaration is enough for this
        // entry; the type needn't be complete here.
        keep(Pick<VelkSurfaceTinImp*>::of(&HostVelkSurfaceTin::setImp));
        keep(Pick<>::of(&HostVelkSurfaceTin::snapshotImp));
    }
};

} // namespace

// Each entry must repeat the member's parameter types exactly, because no conversions apply when
// an overload is picked. A missing const, or a reference written as a value, stops compilation,
// while a member that is declared but not provided stops the link. Parameters with default
// arguments must be listed too, since defaults aren't part of a function's type. Entries are
// grouped by class and sorted by name, capitals first; the order has no effect on the result.
// Constructors and destructors don't appear, as C++ gives them no address to take.
std::size_t keepEveryExport()
{
    // VelkPolygonInclusionTree
    keep(Pick<bool (*)(VelkPolygonInclusionTreeNode*, void*), void*>::of(&VelkPolygonInclusionTree::breathFirstSearch));
    // The callback is spelled out as a function pointer type, so its own return type and
    // parameters are part of the match. A change to the callback's signature in the engine's
    // header breaks this entry just as a change to the member itself would.
    keep(Pick<VelkPolygonInclusionTreeNode*, bool (*)(VelkPolygonInclusionTreeNode*, void*), void*>::of(
        &VelkPolygonInclusionTree::breathFirstSearchOfSubTree));
    keep(Pick<KoArray<KoGePoint3d> const&, KoArray<KoGePoint3d> const&>::of(
        &VelkPolygonInclusionTree::defaultPolyRelCallback));
    keep(Pick<>::of(&VelkPolygonInclusionTree::initNodeLevel));
    // Takes the same parameters as the callback that breathFirstSearch accepts, a node and a
    // void*, and so does releaseNodeCallback below. Since R is deduced, the entry doesn't confirm
    // that the return type fits that callback as well.
    keep(Pick<VelkPolygonInclusionTreeNode*, void*>::of(&VelkPolygonInclusionTree::initNodeLevelCallback));
    keep(Pick<KoArray<KoGePoint3d>*>::of(&VelkPolygonInclusionTree::insert));
    keep(Pick<VelkPolygonInclusionTreeNode*, void*>::of(&VelkPolygonInclusionTree::releaseNodeCallback));
    // VelkSurface
    keep(Pick<VelkSurface::LODComponentType, bool>::of(&VelkSurface::LODManager));
    keep(Pick<KoArray<KoGePoint3d>&>::of(&VelkSurface::addAllPointsToSample));
    // Types nested in a class need their qualifier here, because this function lies outside
    // VelkSurface. The enclosing class is part of the type, so a type of the same name in another
    // class wouldn't match.
    keep(Pick<KoArray<KoGePoint3d>&, VelkSurface::VelkSurfaceBoundaryType, bool>::of(&VelkSurface::addBoundary));
    keep(Pick<KoArray<KoGePoint3d>&, VelkSurface::_SmoothParams*, KoArray<KoGePoint3d>&>::of(
        &VelkSurface::addOutputSmoothPoints));
    keep(Pick<KoGePoint3d&, KoGePoint3d&>::of(&VelkSurface::addPointToSample));
    keep(Pick<KoArray<KoGePoint3d>&, KoArray<KoGePoint3d>&, unsigned int>::of(
        &VelkSurface::addPointsWithinPolygonToSample));
    keep(
        Pick<KoArray<KoGePoint3d> const&, double&, double&, double&, double&, double>::of(&VelkSurface::boundedVolume));
    keep(Pick<double, double>::of(&VelkSurface::deleteLineAtXY));
    keep(Pick<bool>::of(&VelkSurface::emptyAll));
    keep(Pick<>::of(&VelkSurface::enableBoundingBoxState));
    keep(Pick<bool, int>::of(&VelkSurface::enableServices));
    keep(Pick<bool>::of(&VelkSurface::enableWrite));
    // This callback ends with the void*, whereas the one for enumContourBands has an int after it.
    // The two types are unrelated to the compiler, so copying one entry to make the other finds no
    // match.
    keep(Pick<bool (*)(KoArray<KoGePoint3d> const&, void*), void*, VelkSurface::VelkSurfaceBorderType, bool, bool>::of(
        &VelkSurface::enumBorders));
    keep(Pick<KoArray<void*> const&, bool (*)(KoArray<KoGePoint3d>&, void*), void*>::of(
        &VelkSurface::enumClippedTrianglesOutsidePolygons));
    keep(Pick<bool (*)(KoArray<KoGePoint3d> const&, void*, int), void*, std::vector<std::pair<double, double>>&,
              bool>::of(&VelkSurface::enumContourBands));
    // The four bool parameters sit between the points and the void* in the callback. The trailing
    // double* belongs to enumContours itself, and the closing bracket before ::of ends the list of
    // its parameters.
    keep(Pick<bool (*)(KoArray<KoGePoint3d> const&, bool, bool, bool, bool, void*), void*, double, double, unsigned int,
              VelkSurface::VelkSurfaceContourOptions, double, double, unsigned int,
              double*>::of(&VelkSurface::enumContours));
    // Two callbacks of the same type appear, each followed by its own void*. Both pairs have to be
    // written out, or the parameter count no longer agrees and no overload is found.
    keep(Pick<KoArray<KoGePoint3d> const&, bool (*)(KoArray<KoGePoint3d> const&, bool, bool, bool, bool, void*), void*,
              bool (*)(KoArray<KoGePoint3d> const&, bool, bool, bool, bool, void*), void*, double, double, unsigned int,
              VelkSurface::VelkSurfaceContourOptions, double, double, unsigned int,
              double*>::of(&VelkSurface::enumContoursPolygon));
    // Unlike enumContoursPolygon, which takes one const array of points, this one takes non-const
    // references to arrays of array pointers, once before each callback.
    keep(Pick<KoArray<KoArray<KoGePoint3d>*>&, bool (*)(KoArray<KoGePoint3d> const&, bool, bool, bool, bool, void*),
              void*, KoArray<KoArray<KoGePoint3d>*>&,
              bool (*)(KoArray<KoGePoint3d> const&, bool, bool, bool, bool, void*), void*, double, double, unsigned int,
              VelkSurface::VelkSurfaceContourOptions, double, double, unsigned int,
              double*>::of(&VelkSurface::enumContoursPolygons));
    keep(Pick<double, double, bool (*)(KoArray<KoGePoint3d> const&, KoGeLineSeg3d const&, void*), void*,
              std::vector<VelkSurfaceRegionData>&,
              KoArray<KoGePoint3d>*>::of(&VelkSurface::enumGridLinesAlongOrientation));
    // Here the callback receives a KoGePoint3d*. VelkSurfaceTin has overloads of enumPoints with
    // other callbacks, and a name declared in a derived class hides the base's overloads unless a
    // using declaration brings them in. The base's version is therefore named through VelkSurface.
    keep(Pick<bool (*)(KoGePoint3d*, void*), void*, bool>::of(&VelkSurface::enumPoints));
    // One of two overloads of enumPointsAlongLine, this one taking a line segment; the next entry
    // takes two points and a callback with a point code. Both are needed, as a link that succeeds
    // for one says nothing about the other.
    keep(Pick<KoGeLineSeg3d const&, bool (*)(KoArray<KoGePoint3d> const&, KoGeLineSeg3d const&, void*), void*>::of(
        &VelkSurface::enumPointsAlongLine));
    keep(Pick<KoGePoint3d const&, KoGePoint3d const&,
              bool (*)(KoGePoint3d const&, VelkSurface::EnumPointsAlongPolylinePointCode, void*),
              void*>::of(&VelkSurface::enumPointsAlongLine));
    keep(Pick<bool (*)(VelkSurfacePoint&, void*), void*>::of(&VelkSurface::enumSurfacePoints));
    keep(Pick<KoArray<KoGePoint3d>&, bool (*)(VelkSurfacePoint&, void*), void*, bool (*)(VelkSurfacePoint&, void*),
              void*>::of(&VelkSurface::enumSurfacePointsPolygon));
    keep(Pick<bool (*)(KoArray<KoGePoint3d>&, void*), void*>::of(&VelkSurface::enumTriangles));
    keep(Pick<KoArray<KoGePoint3d> const&, bool (*)(KoArray<KoGePoint3d>&, void*), void*, bool>::of(
        &VelkSurface::enumTrianglesPolygonClip));
    // Takes the elevation as a double&. The entry for VelkSurfaceTin further down has a double*
    // and an extra bool, so it is a different function and not a repeat of this one.
    keep(Pick<double, double, double&>::of(&VelkSurface::findElevationAtXY));
    keep(Pick<double, double, double&>::of(&VelkSurface::findElevationAtXYByNaturalNeighbor));
    keep(Pick<KoGePoint3d const&, KoGeVector3d const&, KoGePoint3d&>::of(&VelkSurface::findIntersectionWithSurface));
    keep(Pick<KoGePoint3d const&, KoGeVector3d const&, std::vector<KoGePoint3d>&, int>::of(
        &VelkSurface::findIntersectionsWithSurface));
    keep(Pick<double, double, double&, double&>::of(&VelkSurface::findSlopeAndDirectionAtXY));
    keep(Pick<double, double, std::vector<KoGeLineSeg3d>&, KoArray<KoGePoint3d>*>::of(
        &VelkSurface::generateGridsAlongGivenOrientation));
    keep(Pick<>::of(&VelkSurface::getDataClip));
    keep(Pick<KoArray<KoGePoint3d>&>::of(&VelkSurface::getDataClipPoly));
    keep(Pick<wchar_t**>::of(&VelkSurface::getDescription));
    keep(Pick<KoGePoint3d&, KoGePoint3d&>::of(&VelkSurface::getEffectedBoundingBox));
    keep(Pick<wchar_t**>::of(&VelkSurface::getName));
    keep(Pick<KoGePoint3d*, KoGePoint3d*>::of(&VelkSurface::getRange));
    keep(Pick<VelkSurface::VelkSurfaceBuildCallbacks&>::of(&VelkSurface::getSurfaceBuildCallbacks));
    keep(Pick<>::of(&VelkSurface::getTestPointElevationInRange));
    keep(Pick<KoGePoint3d*, KoGePoint3d*>::of(&VelkSurface::getUserDataRange));
    keep(Pick<>::of(&VelkSurface::invalidBorderCache));
    keep(Pick<>::of(&VelkSurface::isNamed));
    keep(Pick<double, double>::of(&VelkSurface::isVisiblePoint));
    keep(Pick<>::of(&VelkSurface::lowHeapMemoryWarning));
    // Taking the address counts as a use of the operator, so if the class leaves it to the
    // compiler, that use makes the compiler define it, and it must then be well formed for the
    // members of VelkSurface.
    keep(Pick<VelkSurface const&>::of(&VelkSurface::operator=));
    keep(Pick<VelkSurfacePoint*>::of(&VelkSurface::pointIsVisible));
    // With four parameters of one type, only their number is checked. The same goes for other
    // entries made up of repeated types, such as setRange with its six doubles.
    keep(Pick<double, double, double, double>::of(&VelkSurface::pointsConnected));
    keep(Pick<double>::of(&VelkSurface::raiseLower));
    keep(Pick<>::of(&VelkSurface::removeDataClip));
    keep(Pick<>::of(&VelkSurface::resetForRebuild));
    keep(Pick<VelkSurface::LODComponentType, bool>::of(&VelkSurface::resetLODManager));
    keep(Pick<>::of(&VelkSurface::restoreBoundingBoxTrackingStatus));
    keep(Pick<VelkSurfaceContoursManager*, double, double, unsigned int, VelkSurface::VelkSurfaceContourOptions, double,
              double, unsigned int, double*>::of(&VelkSurface::saveContours));
    keep(Pick<VelkSurfaceContoursManager*, KoArray<KoGePoint3d> const&, double, double, unsigned int,
              VelkSurface::VelkSurfaceContourOptions, double, double, unsigned int,
              double*>::of(&VelkSurface::saveContoursPolygon));
    keep(Pick<VelkSurfaceContoursManager*, KoArray<KoArray<KoGePoint3d>*>&, KoArray<KoArray<KoGePoint3d>*>&, double,
              double, unsigned int, VelkSurface::VelkSurfaceContourOptions, double, double, unsigned int,
              double*>::of(&VelkSurface::saveContoursPolygons));
    keep(Pick<KoArray<KoGePoint3d>&, bool>::of(&VelkSurface::setDataClip));
    keep(Pick<wchar_t const*>::of(&VelkSurface::setDescription));
    keep(Pick<bool>::of(&VelkSurface::setEnableDataClip));
    keep(Pick<bool>::of(&VelkSurface::setLODVisibilityCheck));
    keep(Pick<wchar_t const*>::of(&VelkSurface::setName));
    keep(Pick<VelkSurface::VelkSurfaceBuildCallbacks const*>::of(&VelkSurface::setSurfaceBuildCallbacks));
    keep(Pick<bool>::of(&VelkSurface::setTestPointElevationInRange));
    keep(Pick<>::of(&VelkSurface::startNewBoundingBoxTracking));
    keep(Pick<KoGeMatrix3d const&>::of(&VelkSurface::transformBy));
    keep(Pick<VelkSurface::LODComponentType>::of(&VelkSurface::updateLODClustersBound));
    keep(Pick<>::of(&VelkSurface::useLODVisibilityCheck));
    // Three references and then a value: double& and double are different parameter types and
    // can't stand in for each other. A const on a parameter passed by value, by contrast, is not
    // part of the function's type and would make no difference here.
    keep(Pick<double&, double&, double&, double>::of(&VelkSurface::volume));
    keep(Pick<double, double, KoArray<void*>&>::of(&VelkSurface::waterdropPaths));
    // VelkSurfaceServicesCacheEnabler
    keep(Pick<VelkSurfaceServicesCacheEnabler const&>::of(&VelkSurfaceServicesCacheEnabler::operator=));
    // VelkSurfaceTin
    keep(Pick<VelkSurfaceFilename const&, wchar_t const*, wchar_t const*>::of(&VelkSurfaceTin::CreateFromMMS));
    keep(Pick<VelkSurfaceFilename const&, wchar_t const*, wchar_t const*>::of(&VelkSurfaceTin::CreateFromPtsTri));
    // Two overloads of addBreakline follow, alike except for the first parameter, which is an
    // array of points here and a VelkBreaklinesReader* in the next entry. That first type alone
    // decides which one is picked.
    keep(Pick<KoArray<KoGePoint3d> const&, bool, bool>::of(&VelkSurfaceTin::addBreakline));
    keep(Pick<VelkBreaklinesReader*, bool, bool>::of(&VelkSurfaceTin::addBreakline));
    keep(Pick<VelkFaceReader*, bool, bool>::of(&VelkSurfaceTin::addFaceList));
    keep(Pick<KoArray<KoGePoint3d>&, VelkSurfacePoint::VelkSurfacePointType, bool>::of(&VelkSurfaceTin::addFeature));
    // The two addPoint overloads differ in the number of parameters: this one has a type and an
    // unsigned int, the next has three doubles followed by the type.
    keep(Pick<VelkSurfacePoint::VelkSurfacePointType, unsigned int>::of(&VelkSurfaceTin::addPoint));
    keep(Pick<double, double, double, VelkSurfacePoint::VelkSurfacePointType>::of(&VelkSurfaceTin::addPoint));
    keep(Pick<KoArray<KoGePoint3d> const&, VelkSurfacePoint::VelkSurfacePointType, std::vector<unsigned int>*>::of(
        &VelkSurfaceTin::addPointArray));
    keep(Pick<VelkPointReader*, VelkSurfacePoint::VelkSurfacePointType, bool, bool, unsigned int*>::of(
        &VelkSurfaceTin::addPointList));
    keep(Pick<KoArray<KoGePoint3d>&, std::vector<VelkEdgeCollectionItem>&>::of(&VelkSurfaceTin::addPointsAndEdges));
    keep(Pick<VelkPointAndFaceReader*>::of(&VelkSurfaceTin::addPointsAndFaces));
    keep(Pick<unsigned int>::of(&VelkSurfaceTin::addTriangle));
    keep(Pick<unsigned int, unsigned int, VelkSurfaceTin::VelkSurfaceTinTriangleEdge, bool, bool>::of(
        &VelkSurfaceTin::addTrianglesForPointsSpotOnEdge));
    keep(Pick<VelkSurfaceTin::CoherencyData*>::of(&VelkSurfaceTin::checkTin));
    keep(Pick<>::of(&VelkSurfaceTin::clearProcessedFlagPoints));
    keep(Pick<>::of(&VelkSurfaceTin::clearProcessedFlagTriangles));
    keep(Pick<KoArray<KoGePoint3d> const&, bool>::of(&VelkSurfaceTin::clipSurface));
    keep(Pick<>::of(&VelkSurfaceTin::clone));
    keep(Pick<int&>::of(&VelkSurfaceTin::connectNeighboringSameElevationLockedEdges));
    keep(Pick<KoArray<KoGePoint3d> const&, bool, bool>::of(&VelkSurfaceTin::copyTin));
    keep(Pick<VelkGridReader*>::of(&VelkSurfaceTin::createFromGrid));
    keep(Pick<VelkIndexedPointAndTriangleReader*>::of(&VelkSurfaceTin::createFromPointsAndTriangles));
    keep(Pick<>::of(&VelkSurfaceTin::createSnapshot));
    keep(Pick<unsigned int, VelkSurfaceTin::VelkSurfaceTinTriangleEdge>::of(&VelkSurfaceTin::deleteLine));
    keep(Pick<unsigned int>::of(&VelkSurfaceTin::deletePoint));
    keep(Pick<double, double>::of(&VelkSurfaceTin::deletePointAtXY));
    keep(Pick<VelkSurfacePoint::VelkSurfacePointType>::of(&VelkSurfaceTin::emptyPoints));
    keep(Pick<>::of(&VelkSurfaceTin::emptyTriangles));
    keep(Pick<>::of(&VelkSurfaceTin::endEditSnapshot));
    // This overload hands out points through KoGePoint3d&, the next one uses unsigned int&
    // instead. The first two parameters are equal, so only the reference types separate them.
    keep(Pick<unsigned int, VelkSurfaceTin::VelkSurfaceTinTriangleEdge, KoGePoint3d&, KoGePoint3d&>::of(
        &VelkSurfaceTin::endPointsOfEdge));
    keep(Pick<unsigned int, VelkSurfaceTin::VelkSurfaceTinTriangleEdge, unsigned int&, unsigned int&>::of(
        &VelkSurfaceTin::endPointsOfEdge));
    keep(Pick<bool (*)(KoArray<KoGePoint3d> const&, void*, int), void*, std::vector<std::pair<double, double>>&,
              bool>::of(&VelkSurfaceTin::enumContourBands));
    keep(Pick<KoArray<KoGePoint3d> const&, bool (*)(KoArray<KoGePoint3d> const&, void*, int), void*,
              bool (*)(KoArray<KoGePoint3d> const&, void*, int), void*, std::vector<std::pair<double, double>>&,
              bool>::of(&VelkSurfaceTin::enumContourBandsPolygon));
    keep(Pick<unsigned int, bool (*)(VelkSurfaceTin::VelkSurfaceTinEdge, void*), void*,
              VelkSurfaceTin::ClockwiseType>::of(&VelkSurfaceTin::enumEdgesAtPoint));
    keep(Pick<KoArray<KoGePoint3d> const&,
              bool (*)(unsigned int, VelkSurfaceTin::VelkSurfaceTinTriangleEdge, void*, bool), void*,
              bool (*)(unsigned int, VelkSurfaceTin::VelkSurfaceTinTriangleEdge, void*, bool), void*,
              bool>::of(&VelkSurfaceTin::enumEdgesPolygon));
    // This entry and the next differ only inside the callback type, in whether it receives a point
    // or an unsigned int. Shortening the callback to a general pointer type would leave nothing to
    // choose by.
    keep(Pick<bool (*)(KoGePoint3d const&, void*), void*, unsigned int, bool>::of(&VelkSurfaceTin::enumPoints));
    keep(Pick<bool (*)(unsigned int, void*), void*, unsigned int, bool>::of(&VelkSurfaceTin::enumPoints));
    keep(Pick<KoGeLineSeg3d const&,
              bool (*)(KoGePoint3d const&, VelkSurface::EnumPointsAlongPolylinePointCode, void*, unsigned int, bool,
                       VelkSurfaceTin::VelkSurfaceTinTrianglePoint, VelkSurfaceTin::VelkSurfaceTinTriangleEdge),
              void*>::of(&VelkSurfaceTin::enumPointsAlongLine));
    keep(Pick<std::vector<KoGePoint3d>*,
              bool (*)(KoGePoint3d const&, VelkSurface::EnumPointsAlongPolylinePointCode, void*, unsigned int, bool,
                       VelkSurfaceTin::VelkSurfaceTinTrianglePoint, VelkSurfaceTin::VelkSurfaceTinTriangleEdge),
              void*>::of(&VelkSurfaceTin::enumPointsAlongPolyline));
    keep(Pick<unsigned int, bool (*)(unsigned int, void*), void*, VelkSurfaceTin::ClockwiseType>::of(
        &VelkSurfaceTin::enumPointsAtPoint));
    keep(Pick<KoArray<KoGePoint3d> const&, bool (*)(unsigned int, void*), void*, bool (*)(unsigned int, void*), void*,
              unsigned int>::of(&VelkSurfaceTin::enumPointsPolygon));
    keep(Pick<bool (*)(unsigned int, void*), void*>::of(&VelkSurfaceTin::enumSimplifiablePoints));
    keep(Pick<KoArray<KoGePoint3d> const&, bool (*)(unsigned int, void*), void*, bool (*)(unsigned int, void*),
              void*>::of(&VelkSurfaceTin::enumSimplifiablePointsPolygon));
    keep(Pick<bool (*)(unsigned int, void*), void*, bool>::of(&VelkSurfaceTin::enumTriangles));
    keep(Pick<unsigned int, bool (*)(unsigned int, void*), void*, VelkSurfaceTin::ClockwiseType>::of(
        &VelkSurfaceTin::enumTrianglesAtPoint));
    // Both overloads of enumTrianglesInOrOnPolygon take four parameters, so the count doesn't tell
    // them apart; the callback type does. This one passes an array of points and three bools, the
    // next a single unsigned int.
    keep(Pick<KoArray<KoGePoint3d> const&, bool (*)(KoArray<KoGePoint3d>&, bool, bool, bool, void*), void*, bool>::of(
        &VelkSurfaceTin::enumTrianglesInOrOnPolygon));
    keep(Pick<KoArray<KoGePoint3d> const&, bool (*)(unsigned int, void*), void*, bool>::of(
        &VelkSurfaceTin::enumTrianglesInOrOnPolygon));
    keep(Pick<KoArray<void*> const&, bool (*)(unsigned int, void*), void*, bool>::of(
        &VelkSurfaceTin::enumTrianglesOutsidePolygons));
    keep(Pick<KoArray<KoGePoint3d> const&, bool (*)(KoArray<KoGePoint3d>&, void*), void*, bool>::of(
        &VelkSurfaceTin::enumTrianglesPolygon));
    keep(Pick<KoArray<KoGePoint3d> const&, bool (*)(unsigned int, void*), void*, bool (*)(unsigned int, void*), void*,
              bool>::of(&VelkSurfaceTin::enumTrianglesPolygon));
    keep(Pick<>::of(&VelkSurfaceTin::fileNeedsRenumbering));
    keep(Pick<unsigned int, unsigned int, unsigned int*, VelkSurfaceTin::VelkSurfaceTinTriangleEdge*>::of(
        &VelkSurfaceTin::findConnectingEdge));
    keep(Pick<double, double, unsigned int*, VelkSurfaceTin::VelkSurfaceTinTriangleEdge*, double>::of(
        &VelkSurfaceTin::findEdgeAtXY));
    keep(Pick<unsigned int, unsigned int>::of(&VelkSurfaceTin::findEdgeFacingNeighbor));
    keep(Pick<double, double, double*, bool>::of(&VelkSurfaceTin::findElevationAtXY));
    keep(Pick<double, double, unsigned int>::of(&VelkSurfaceTin::findElevationAtXYInTriangle));
    keep(Pick<KoGePoint3d const&, KoGeVector3d const&, KoGePoint3d&>::of(
        &VelkSurfaceTin::findIntersectionWithSurfaceBruteForce));
    keep(Pick<unsigned int, unsigned int&, VelkSurfaceTin::VelkSurfaceTinTriangleEdge&, unsigned int&>::of(
        &VelkSurfaceTin::findNextBoundaryEdge));
    keep(Pick<unsigned int, unsigned int>::of(&VelkSurfaceTin::findOppositePointFromNeighbor));
    // The version with the extra double in the next entry is a separate overload, not this one
    // with a default argument, so each has its own symbol and needs its own entry.
    keep(Pick<double, double, unsigned int*>::of(&VelkSurfaceTin::findPointAtXY));
    keep(Pick<double, double, unsigned int*, double>::of(&VelkSurfaceTin::findPointAtXY));
    keep(Pick<unsigned int, VelkSurfaceTin::VelkSurfaceTinTrianglePoint>::of(&VelkSurfaceTin::findPointFromPointIndex));
    keep(Pick<unsigned int, unsigned int>::of(&VelkSurfaceTin::findPointIndexFromPoint));
    keep(Pick<KoGeLineSeg3d const&, KoArray<KoGePoint3d>&>::of(&VelkSurfaceTin::findPointsAlongLine));
    keep(Pick<unsigned int, std::vector<unsigned int>&>::of(&VelkSurfaceTin::findPointsConnectedToPoint));
    keep(Pick<KoArray<KoGePoint3d> const&, KoArray<KoGePoint3d>&, KoArray<int>&>::of(
        &VelkSurfaceTin::findSurfacePointsFromProximityPoints));
    // The two findTriangleAtXY overloads agree in their first three parameters and part at the
    // fourth, KoGePoint3d* here and VelkSurfaceTinTrianglePoint* in the next entry.
    keep(Pick<double, double, unsigned int*, KoGePoint3d*>::of(&VelkSurfaceTin::findTriangleAtXY));
    keep(Pick<double, double, unsigned int*, VelkSurfaceTin::VelkSurfaceTinTrianglePoint*,
              VelkSurfaceTin::VelkSurfaceTinTriangleEdge*, unsigned int>::of(&VelkSurfaceTin::findTriangleAtXY));
    keep(Pick<unsigned int, std::vector<unsigned int>&>::of(&VelkSurfaceTin::findTriangleNeighborsAtPoint));
    keep(Pick<unsigned int, std::vector<unsigned int>&>::of(&VelkSurfaceTin::findTrianglesAtPoint));
    keep(Pick<>::of(&VelkSurfaceTin::getAllActivePoints));
    keep(Pick<double*, double*, double*, double*>::of(&VelkSurfaceTin::getArea));
    keep(Pick<KoGePoint3d const&, KoGePoint3d const&, KoGePoint3d const&>::of(&VelkSurfaceTin::getAverageElevation));
    keep(Pick<unsigned int>::of(&VelkSurfaceTin::getCentroid));
    keep(Pick<unsigned int, double&, double&, double&>::of(&VelkSurfaceTin::getCoordinates));
    keep(Pick<unsigned int>::of(&VelkSurfaceTin::getDeletedFlag));
    keep(Pick<KoGePoint3d const&, KoGePoint3d const&, KoGePoint3d const&, bool>::of(&VelkSurfaceTin::getDirection));
    keep(Pick<unsigned int, bool>::of(&VelkSurfaceTin::getDirection));
    keep(Pick<unsigned int>::of(&VelkSurfaceTin::getDuplicateFlag));
    keep(Pick<unsigned int, VelkSurfaceTin::VelkSurfaceTinTriangleEdge>::of(&VelkSurfaceTin::getEdgeLockedFlag));
    // Standard containers in a signature are part of the symbol too, so engine and host need the
    // same standard library naming for this entry to link.
    keep(Pick<std::unordered_set<unsigned int>&>::of(&VelkSurfaceTin::getEffectedPointsInEdit));
    keep(Pick<std::unordered_set<unsigned int>&>::of(&VelkSurfaceTin::getEffectedTrianglesInEdit));
    keep(Pick<>::of(&VelkSurfaceTin::getExcludePointsWithElevationsGreaterThan));
    keep(Pick<>::of(&VelkSurfaceTin::getExcludePointsWithElevationsLessThan));
    keep(Pick<>::of(&VelkSurfaceTin::getGeneralOptions));
    keep(Pick<>::of(&VelkSurfaceTin::getIncProgressTaskStatusInAddPointArray));
    keep(Pick<>::of(&VelkSurfaceTin::getLowerLeftPoint));
    keep(Pick<>::of(&VelkSurfaceTin::getMaxAdjacentTinLinesAngle));
    keep(Pick<>::of(&VelkSurfaceTin::getMaximumTriangleSideLength));
    keep(Pick<unsigned int, VelkSurfaceTin::VelkSurfaceTinTriangleEdge>::of(
        &VelkSurfaceTin::getNeighborTriangleFromEdge));
    keep(Pick<unsigned int, unsigned int*, unsigned int*, unsigned int*>::of(&VelkSurfaceTin::getNeighbors));
    keep(Pick<KoGePoint3d const&, KoGePoint3d const&, KoGePoint3d const&>::of(&VelkSurfaceTin::getNormal));
    keep(Pick<unsigned int>::of(&VelkSurfaceTin::getNotInNetwork));
    keep(Pick<unsigned int, unsigned int*, unsigned int*, unsigned int*>::of(&VelkSurfaceTin::getNumberOfPoints));
    keep(Pick<>::of(&VelkSurfaceTin::getNumberOfSimplifiablePoints));
    keep(Pick<>::of(&VelkSurfaceTin::getNumberOfSurfacePoints));
    keep(Pick<>::of(&VelkSurfaceTin::getNumberOfSurfaceTriangles));
    keep(Pick<unsigned int*, unsigned int*, unsigned int*>::of(&VelkSurfaceTin::getNumberOfTriangles));
    keep(Pick<VelkSurfaceTin::VelkSurfaceTinEdge>::of(&VelkSurfaceTin::getOppositeHalfEdge));
    keep(Pick<unsigned int>::of(&VelkSurfaceTin::getOwnerTriangle));
    keep(Pick<double*>::of(&VelkSurfaceTin::getPerimeterLength));
    keep(Pick<unsigned int>::of(&VelkSurfaceTin::getPoint3d));
    keep(Pick<unsigned int>::of(&VelkSurfaceTin::getPointDeletedFlag));
    keep(Pick<unsigned int>::of(&VelkSurfaceTin::getPointProcessedFlag));
    keep(Pick<unsigned int>::of(&VelkSurfaceTin::getPointType));
    // Three parameters after the first make the next entry's overload; with the single
    // KoGePoint3d* only this one fits.
    keep(Pick<unsigned int, KoGePoint3d*>::of(&VelkSurfaceTin::getPoints));
    keep(Pick<unsigned int, unsigned int*, unsigned int*, unsigned int*>::of(&VelkSurfaceTin::getPoints));
    keep(Pick<unsigned int, unsigned int*, unsigned int*, unsigned int*, unsigned int*, unsigned int*,
              unsigned int*>::of(&VelkSurfaceTin::getPointsAndNeighbors));
    keep(Pick<unsigned int>::of(&VelkSurfaceTin::getProcessedFlag));
    keep(Pick<double, double, KoArray<KoGePoint3d>&, double&, double&>::of(&VelkSurfaceTin::getQuadricErrorRange));
    keep(Pick<unsigned int*, unsigned int*, unsigned int*, unsigned int*>::of(&VelkSurfaceTin::getRangePoints));
    keep(Pick<>::of(&VelkSurfaceTin::getRenumberingVersion));
    keep(Pick<KoGePoint3d const&, KoGePoint3d const&, KoGePoint3d const&>::of(&VelkSurfaceTin::getSlope));
    keep(Pick<unsigned int>::of(&VelkSurfaceTin::getSlope));
    keep(Pick<double*, double*>::of(&VelkSurfaceTin::getSlopeRange));
    keep(Pick<>::of(&VelkSurfaceTin::getSurfaceSize));
    keep(Pick<unsigned int, unsigned char*>::of(&VelkSurfaceTin::getTriangleData));
    keep(Pick<unsigned int>::of(&VelkSurfaceTin::getTriangleDataNoRef));
    keep(Pick<unsigned int>::of(&VelkSurfaceTin::getTriangleDataRef));
    keep(Pick<VelkSurfaceTin::VelkSurfaceTinTriangulateCallbacks&>::of(&VelkSurfaceTin::getTriangulateCallbacks));
    keep(Pick<KoGePoint3d const&, KoGePoint3d const&, KoGePoint3d const&, KoGeVector2d*, KoGeVector2d*,
              KoGeVector2d*>::of(&VelkSurfaceTin::getVectors2d));
    keep(Pick<KoGePoint3d const&, KoGePoint3d const&, KoGePoint3d const&, KoGeVector3d*, KoGeVector3d*,
              KoGeVector3d*>::of(&VelkSurfaceTin::getVectors3d));
    keep(Pick<>::of(&VelkSurfaceTin::hasSignificantEditChange));
    keep(Pick<>::of(&VelkSurfaceTin::incrRenumberingVersion));
    keep(Pick<unsigned int, unsigned int, bool, std::vector<unsigned int>*>::of(&VelkSurfaceTin::insertBreaklineEdge));
    keep(Pick<KoArray<KoGePoint3d>&, bool>::of(&VelkSurfaceTin::insertNDBreakline));
    keep(Pick<double, double, double, VelkSurfacePoint::VelkSurfacePointType, unsigned int*, bool, bool>::of(
        &VelkSurfaceTin::insertPoint));
    keep(Pick<unsigned int, unsigned int, bool>::of(&VelkSurfaceTin::insertSimpleBreaklineEdge));
    keep(Pick<>::of(&VelkSurfaceTin::isBorderChanged));
    keep(Pick<unsigned int, double>::of(&VelkSurfaceTin::isHorizontal));
    keep(Pick<double, double>::of(&VelkSurfaceTin::isPointWithinSurfaceRange));
    keep(Pick<unsigned int>::of(&VelkSurfaceTin::isRangePoint));
    keep(Pick<int&>::of(&VelkSurfaceTin::minimizeFlatEdgesBySmoothing));
    keep(Pick<int&>::of(&VelkSurfaceTin::minimizeFlatFaces));
    keep(Pick<int&>::of(&VelkSurfaceTin::minimizeFlatFacesBySmoothing));
    keep(Pick<unsigned int, double, bool>::of(&VelkSurfaceTin::modifyPoint));
    keep(Pick<double, double, double, bool>::of(&VelkSurfaceTin::modifyPointAtXY));
    keep(Pick<unsigned int, KoGePoint3d const&>::of(&VelkSurfaceTin::movePoint));
    // nextEdge, nextPoint, prevEdge and prevPoint each have one overload for
    // VelkSurfaceTinTriangleEdge and one for VelkSurfaceTinTrianglePoint. An integer type in Pick
    // would match neither, because no conversion is considered, so all eight entries name the
    // exact type.
    keep(Pick<VelkSurfaceTin::VelkSurfaceTinTriangleEdge>::of(&VelkSurfaceTin::nextEdge));
    keep(Pick<VelkSurfaceTin::VelkSurfaceTinTrianglePoint>::of(&VelkSurfaceTin::nextEdge));
    keep(Pick<VelkSurfaceTin::VelkSurfaceTinTriangleEdge>::of(&VelkSurfaceTin::nextPoint));
    keep(Pick<VelkSurfaceTin::VelkSurfaceTinTrianglePoint>::of(&VelkSurfaceTin::nextPoint));
    keep(Pick<unsigned int, unsigned int&, VelkSurfaceTin::ClockwiseType>::of(&VelkSurfaceTin::nextPointAtPoint));
    keep(Pick<unsigned int, unsigned int&, VelkSurfaceTin::ClockwiseType>::of(&VelkSurfaceTin::nextTriangleAtPoint));
    keep(Pick<VelkSurfaceTin const&>::of(&VelkSurfaceTin::operator=));
    // paste exists with and without the bool as two functions. Dropping either entry would leave
    // that symbol untested even though calls to paste could still compile.
    keep(Pick<VelkSurfaceTin*>::of(&VelkSurfaceTin::paste));
    keep(Pick<VelkSurfaceTin*, bool>::of(&VelkSurfaceTin::paste));
    keep(Pick<unsigned int>::of(&VelkSurfaceTin::pointIsVisible));
    keep(Pick<VelkSurfaceTin::VelkSurfaceTinTriangleEdge>::of(&VelkSurfaceTin::prevEdge));
    keep(Pick<VelkSurfaceTin::VelkSurfaceTinTrianglePoint>::of(&VelkSurfaceTin::prevEdge));
    keep(Pick<VelkSurfaceTin::VelkSurfaceTinTriangleEdge>::of(&VelkSurfaceTin::prevPoint));
    keep(Pick<VelkSurfaceTin::VelkSurfaceTinTrianglePoint>::of(&VelkSurfaceTin::prevPoint));
    keep(Pick<double>::of(&VelkSurfaceTin::processTrianglesForMaximumAngleFaceToBorder));
    keep(Pick<double>::of(&VelkSurfaceTin::processTrianglesForMaximumSideLength));
    keep(Pick<VelkSurfaceFilename const&, short>::of(&VelkSurfaceTin::readMMSFile));
    // The first callback takes an unsigned int* here, while the one in writeTin takes an unsigned
    // int by value. Apart from that star the two lists are identical, so it is easy to lose when
    // one is copied from the other.
    keep(Pick<bool (*)(unsigned int*, void*), bool (*)(void*, int, void*), void*, short>::of(&VelkSurfaceTin::readTin));
    keep(Pick<bool, bool>::of(&VelkSurfaceTin::rebuildFromPoints));
    keep(Pick<bool, bool, bool>::of(&VelkSurfaceTin::recomputeExteriorTriangles));
    keep(Pick<VelkSurfaceTin::RefineOption const&>::of(&VelkSurfaceTin::refine));
    keep(Pick<>::of(&VelkSurfaceTin::removeSnapshot));
    keep(Pick<>::of(&VelkSurfaceTin::renumberFile));
    keep(Pick<KoArray<KoGePoint3d> const&, KoArray<KoGePoint3d> const&, bool>::of(&VelkSurfaceTin::replacePoints));
    keep(Pick<>::of(&VelkSurfaceTin::restoreSnapshot));
    // The list repeats the group of index, triangle point and triangle edge twice, followed by a
    // bool& as the seventh parameter.
    keep(Pick<unsigned int, VelkSurfaceTin::VelkSurfaceTinTrianglePoint, VelkSurfaceTin::VelkSurfaceTinTriangleEdge,
              unsigned int, VelkSurfaceTin::VelkSurfaceTinTrianglePoint, VelkSurfaceTin::VelkSurfaceTinTriangleEdge,
              bool&>::of(&VelkSurfaceTin::segmentIsVisible));
    keep(Pick<unsigned int, double, double, double>::of(&VelkSurfaceTin::setCoordinates));
    keep(Pick<unsigned int, bool>::of(&VelkSurfaceTin::setDeletedFlag));
    keep(Pick<unsigned int, VelkSurfaceTin::VelkSurfaceTinTriangleEdge, bool>::of(&VelkSurfaceTin::setEdgeLockedFlag));
    keep(Pick<unsigned int, double>::of(&VelkSurfaceTin::setElevation));
    keep(Pick<double>::of(&VelkSurfaceTin::setExcludePointsWithElevationsGreaterThan));
    keep(Pick<double>::of(&VelkSurfaceTin::setExcludePointsWithElevationsLessThan));
    keep(Pick<VelkSurfaceTin::VelkSurfaceTinGeneralOptions const&>::of(&VelkSurfaceTin::setGeneralOptions));
    keep(Pick<bool>::of(&VelkSurfaceTin::setIncProgressTaskStatusInAddPointArray));
    keep(Pick<double>::of(&VelkSurfaceTin::setMaxAdjacentTinLinesAngle));
    keep(Pick<double>::of(&VelkSurfaceTin::setMaximumTriangleSideLength));
    // The two setNeighbors overloads both take four parameters. This one alternates index and
    // edge, the next has four unsigned ints, and the edge type keeps them apart.
    keep(Pick<unsigned int, VelkSurfaceTin::VelkSurfaceTinTriangleEdge, unsigned int,
              VelkSurfaceTin::VelkSurfaceTinTriangleEdge>::of(&VelkSurfaceTin::setNeighbors));
    keep(Pick<unsigned int, unsigned int, unsigned int, unsigned int>::of(&VelkSurfaceTin::setNeighbors));
    keep(Pick<unsigned int, bool>::of(&VelkSurfaceTin::setNotInNetwork));
    keep(Pick<unsigned int, unsigned int>::of(&VelkSurfaceTin::setOwnerTriangle));
    keep(Pick<unsigned int, bool>::of(&VelkSurfaceTin::setPointDeletedFlag));
    keep(Pick<unsigned int, bool>::of(&VelkSurfaceTin::setPointProcessedFlag));
    keep(Pick<unsigned int, VelkSurfacePoint::VelkSurfacePointType>::of(&VelkSurfaceTin::setPointType));
    keep(Pick<unsigned int, unsigned int, unsigned int, unsigned int>::of(&VelkSurfaceTin::setPoints));
    keep(Pick<unsigned int, bool>::of(&VelkSurfaceTin::setProcessedFlag));
    keep(Pick<double, double, double, double, double, double>::of(&VelkSurfaceTin::setRange));
    keep(Pick<unsigned int, unsigned int, unsigned int, unsigned int, bool>::of(&VelkSurfaceTin::setRangePoints));
    keep(Pick<unsigned int, unsigned char const*>::of(&VelkSurfaceTin::setTriangleData));
    keep(Pick<VelkSurfaceTin::VelkSurfaceTinTriangulateCallbacks const*>::of(&VelkSurfaceTin::setTriangulateCallbacks));
    keep(Pick<VelkSurfaceTin::SimplifyType, int, double, double, KoArray<KoGePoint3d>&, double&, int&,
              VelkSurfaceTin*>::of(&VelkSurfaceTin::simplify));
    keep(Pick<>::of(&VelkSurfaceTin::startEditSnapshot));
    keep(Pick<unsigned int, VelkSurfaceTin::VelkSurfaceTinTriangleEdge>::of(&VelkSurfaceTin::swapTriangleEdge));
    keep(Pick<unsigned int>::of(&VelkSurfaceTin::triangleHasRangePoint));
    keep(Pick<unsigned int, unsigned int, unsigned int, unsigned int>::of(&VelkSurfaceTin::triangulateExteriorRegion));
    keep(Pick<unsigned int*, int, unsigned int>::of(&VelkSurfaceTin::updateExtremePoint));
    keep(Pick<unsigned int*, unsigned int>::of(&VelkSurfaceTin::updateExtremePoints));
    keep(Pick<>::of(&VelkSurfaceTin::updateLeafClusters));
    keep(Pick<double, double, double, bool*>::of(&VelkSurfaceTin::updateRange));
    keep(Pick<int*, int*, int*, int*>::of(&VelkSurfaceTin::validate));
    keep(Pick<>::of(&VelkSurfaceTin::validateSnapshot));
    keep(Pick<VelkSurfaceFilename const&, short>::of(&VelkSurfaceTin::writeMMSFile));
    keep(Pick<bool (*)(unsigned int, void*), bool (*)(void*, int, void*), void*, short>::of(&VelkSurfaceTin::writeTin));
    keep(Pick<VelkSurfaceFilename const&>::of(&VelkSurfaceTin::writeTo));
    // VelkSurfaceTinCallbackSetter
    keep(Pick<bool (*)(unsigned int, unsigned int, unsigned int, VelkSurfaceTin::VelkSurfaceTinTriangleEdge, double,
                       double, void*),
              void*>::of(&VelkSurfaceTinCallbackSetter::setBreaklineCrossesBreaklineCallback));
    // The callbacks for breakline crossings return bool, whereas the draw and percentage callbacks
    // below return void. The return type belongs to the callback's type, so it is checked here,
    // unlike that of the setter itself.
    keep(Pick<bool (*)(unsigned int, unsigned int, unsigned int, void*), void*>::of(
        &VelkSurfaceTinCallbackSetter::setBreaklineCrossesPointCallback));
    keep(Pick<void (*)(unsigned int, VelkSurfaceTin::VelkSurfaceTinTriangleEdge, bool, void*), void*>::of(
        &VelkSurfaceTinCallbackSetter::setDrawCallback));
    keep(Pick<void (*)(unsigned int, double, void*), void*>::of(
        &VelkSurfaceTinCallbackSetter::setPercentCompleteCallback));
    // These three calls are what bring the protected members into the program: a function in an
    // unnamed namespace that nobody calls may be dropped, along with its references to the engine.
    // They add 6, 2 and 4 entries to the count, 12 together, and must run before the sum is
    // returned.
    HostVelkPolygonInclusionTree::keepProtected();
    HostVelkSurface::keepProtected();
    HostVelkSurfaceTin::keepProtected();
    // Returns the byte sum; the number of entries has to be read from g_exportCount, which holds
    // its final value only after this call. Being unsigned, the sum would wrap around on overflow
    // without undefined behaviour.
    return g_sum;
}
