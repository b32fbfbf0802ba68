// Waterdrop tracing: from a start position, follow the steepest descent across faces and down
// valley edges, forking where the flow splits. The trace is depth-first like a nested call of the
// three tracers, but it keeps its own stack of frames, so a path across any number of triangles
// needs no call stack.
#include <cassert>
#include <optional>
#include <vector>

#include "foundation/VelkSurfaceImp.h"
#include "foundation/VelkSurfaceTriangleLoc.h"

namespace {

using Status = VelkSurfaceStatus::Status;
using LocPtr = std::unique_ptr<VelkSurfaceTriangleLoc>;

// The array stores untyped pointers, so the cast holds only while each entry asked for here really
// is a KoArray of KoGePoint3d, as those from appendNewPath are.
KoArray<KoGePoint3d>& pathAt(KoArray<void*>& paths, int index)
{
    return *static_cast<KoArray<KoGePoint3d>*>(paths[index]);
}

KoGePoint3d positionOf(const VelkSurfaceTriangleLoc& loc)
{
    return {loc.getX(), loc.getY(), loc.getZ()};
}

// Until paths has taken the pointer, the unique_ptr still owns the new array and frees it if
// append throws. After release() only the raw pointer in paths refers to it, so whoever holds
// paths must delete it.
int appendNewPath(KoArray<void*>& paths, const KoGePoint3d& first)
{
    auto path = std::make_unique<KoArray<KoGePoint3d>>();
    path->append(first);
    const int index = paths.append(path.get());
    path.release();
    return index;
}

// The unnormalised normal (p1 - p0) x (p2 - p0); its horizontal part points downhill on a
// counter-clockwise triangle.
KoGeVector3d triangleNormal(const VelkSurfaceTriangleLoc& loc)
{
    // For corners (0,0,0), (1,0,0), (0,1,1) the surface rises with y; the product is (1,0,0) x
    // (0,1,1) = (0,-1,1), whose horizontal part (0,-1) points down the slope.
    KoGePoint3d p0, p1, p2;
    loc.getTrianglePoints(&p0, &p1, &p2);
    return (p1 - p0).crossProduct(p2 - p0);
}

// Callers read a null result as "the water does not leave through this triangle", and each tracer
// decides for itself what that means for its status.
LocPtr downhillExit(const VelkSurfaceTriangleLoc& loc)
{
    const KoGeVector3d n = triangleNormal(loc);
    return loc.getNextLocAlongDirection(n.x, n.y);
}

enum class TraceKind { kFromPoint, kFromEdge, kInTriangle };

TraceKind kindOfExit(const VelkSurfaceTriangleLoc& exit)
{
    return exit.isAtPoint() ? TraceKind::kFromPoint : TraceKind::kFromEdge;
}

// One pending tracer call.
struct Frame {
    // A nested frame owns its location through ownedLoc, and loc points at the same object. The
    // first frame of a run has a null ownedLoc and borrows the caller's location, which must
    // outlive the run.
    Frame(TraceKind k, int pathIndex, VelkSurfaceTriangleLoc* location, LocPtr owned)
        : kind(k), path(pathIndex), loc(location), ownedLoc(std::move(owned))
    {
    }

    TraceKind kind;
    int path;
    VelkSurfaceTriangleLoc* loc;
    LocPtr ownedLoc;
    // Resume point of the tracer; its meaning depends on kind: a PointStage for kFromPoint, an
    // EdgeStage for the other two. Zero is the entry stage in both.
    int stage = 0;
    // A branch of this call already continued the flow: further branches fork new paths.
    bool continued = false;
    // Empty until a nested trace has ended, which lets a resumed frame tell "no branch ran" from
    // "a branch ran and returned kOk".
    std::optional<Status> childStatus;
    Status lastStatus = VelkSurfaceStatus::kOk;
    // Turn around a vertex: the current triangle, the vertex exits already taken, the steps made.
    LocPtr turn;
    std::vector<LocPtr> exitsTaken;
    std::uint64_t turnSteps = 0;
};

// What a frame asks for after a step: a nested trace, or its own end with a status.
struct Step {
    std::optional<Status> finished;
    TraceKind childKind = TraceKind::kFromPoint;
    int childPath = 0;
    LocPtr childLoc;

    static Step finish(Status status) { return Step{status, TraceKind::kFromPoint, 0, nullptr}; }
    static Step trace(TraceKind kind, int path, LocPtr loc) { return Step{std::nullopt, kind, path, std::move(loc)}; }
};

class WaterdropTrace {
public:
    WaterdropTrace(VelkSurfaceImp& imp, KoArray<void*>& paths, VelkSurfaceTriangleLocList& visited)
        : m_imp(imp), m_paths(paths), m_visited(visited),
          m_turnBound(static_cast<std::uint64_t>(imp.getNumberOfSurfaceTriangles()) + 1)
    {
    }

    Status run(TraceKind kind, int path, VelkSurfaceTriangleLoc* loc)
    {
        m_frames.emplace_back(kind, path, loc, nullptr);
        Status result = VelkSurfaceStatus::kOk;
        while (!m_frames.empty()) {
            // The frame reference is used only inside advance, which never pushes: the
            // emplace_back below may reallocate m_frames and leave references to its elements
            // dangling. That is why a tracer returns a Step instead of starting the child itself.
            Step step = advance(m_frames.back());
            if (step.finished) {
                result = *step.finished;
                m_frames.pop_back();
                // The popped frame's status goes to the frame that asked for it, which resumes on
                // the next pass. When the first frame is popped there is no parent, and its status
                // becomes the result of the run.
                if (!m_frames.empty()) m_frames.back().childStatus = result;
            } else {
                // The raw pointer is taken before ownership moves. It stays valid when the vector
                // relocates its frames, since only the unique_ptr moves and not the location it
                // points to.
                VelkSurfaceTriangleLoc* childLoc = step.childLoc.get();
                m_frames.emplace_back(step.childKind, step.childPath, childLoc, std::move(step.childLoc));
            }
        }
        return result;
    }

private:
    Step advance(Frame& frame)
    {
        switch (frame.kind) {
        case TraceKind::kFromPoint:
            return advanceFromPoint(frame);
        case TraceKind::kFromEdge:
            return advanceFromEdge(frame);
        case TraceKind::kInTriangle:
            return advanceInTriangle(frame);
        }
        return Step::finish(VelkSurfaceStatus::kFailed);
    }

    // The first branch of a call extends its path; every further one starts a new path at the
    // call's position.
    int branchPath(Frame& frame)
    {
        if (!frame.continued) {
            frame.continued = true;
            return frame.path;
        }
        return appendNewPath(m_paths, positionOf(*frame.loc));
    }

    // The next point is appended before the child runs, so a child always finds at least two
    // points on its path, even on a fresh fork. traceStartsHere relies on this to tell the start
    // of a trace from an arrival.
    Step flowTo(Frame& frame, const KoGePoint3d& next, TraceKind kind, LocPtr loc)
    {
        const int path = branchPath(frame);
        pathAt(m_paths, path).append(next);
        return Step::trace(kind, path, std::move(loc));
    }

    bool traceStartsHere(const Frame& frame) { return pathAt(m_paths, frame.path).length() == 1; }

    // A point frame enters once, then alternates between examining a triangle and stepping to the
    // next, until the turn ends.
    enum PointStage { kEnterPoint, kExamineTriangle, kNextTriangle };

    Step advanceFromPoint(Frame& frame)
    {
        for (;;) {
            switch (frame.stage) {
            case kEnterPoint:
                // A vertex is expanded once per trace. A second arrival ends here with kOk, its
                // path already holding the vertex, so flows that meet again do not trace the same
                // continuation twice or circle forever.
                if (frame.loc->getPointProcessedFlag()) return Step::finish(VelkSurfaceStatus::kOk);
                frame.loc->setPointProcessedFlag(true);
                // The clone outlives this frame's location, so that the caller can clear the flag
                // once the whole trace is over.
                m_visited.push_back(frame.loc->clone());
                // Arriving from elsewhere, the turn leaves out the triangle the flow came through.
                frame.turn = traceStartsHere(frame) ? frame.loc->clone() : frame.loc->getNextLocAroundPoint();
                if (!frame.turn) return Step::finish(VelkSurfaceStatus::kOk);
                frame.stage = kExamineTriangle;
                break;
            case kExamineTriangle: {
                // The stage moves on before the examination because a branch suspends this frame:
                // on return it must step to the next triangle, not examine the same one again.
                frame.stage = kNextTriangle;
                if (std::optional<Step> branch = examineTurnTriangle(frame)) return std::move(*branch);
                break;
            }
            case kNextTriangle:
                // A failed branch does not stop the turn, and the last branch to report decides:
                // kFailed followed by kOk ends as kOk.
                if (frame.childStatus) frame.lastStatus = *frame.childStatus;
                frame.childStatus.reset();
                frame.turn = frame.turn->getNextLocAroundPoint();
                // The turn ends when there is no next triangle, when it is back at the starting
                // location, or when the step bound is passed. With 4 triangles the bound is 5, so
                // a turn that never meets its start stops at the sixth counted step.
                if (!frame.turn || frame.turn->isEqual(*frame.loc) || ++frame.turnSteps > m_turnBound)
                    return Step::finish(frame.lastStatus);
                frame.stage = kExamineTriangle;
                break;
            }
        }
    }

    // The flow a triangle around the vertex offers: down a valley edge that ends at the vertex
    // from above, or out across the face.
    std::optional<Step> examineTurnTriangle(Frame& frame)
    {
        const VelkSurfaceTriangleLoc& around = *frame.turn;
        LocPtr mid = around.getEdgeMidpointLoc();
        // A valley edge settles this triangle either way: it is followed or skipped, and the exit
        // across the face is not tried.
        if (mid && m_imp.isValleyEdge(mid.get())) {
            KoGePoint3d a, b;
            mid->getEdgePoints(&a, &b);
            // The flow runs from b to a, so only an edge with b strictly higher counts: b.z = 5
            // and a.z = 2 flows to a, while a level edge is passed over. The location taken next
            // is the one at a.
            if (b.z <= a.z) return std::nullopt;
            LocPtr upper = mid->getEdgeStartLoc();
            if (!upper) {
                // No child frame runs in this case; storing the status as if one had lets
                // kNextTriangle record it in lastStatus and go on with the turn.
                frame.childStatus = VelkSurfaceStatus::kFailed;
                return std::nullopt;
            }
            return flowTo(frame, a, TraceKind::kFromPoint, std::move(upper));
        }
        // Visibility matters only for the way across the face; the valley edge of a hidden
        // triangle has already been considered above.
        if (!around.isTriangleVisible()) return std::nullopt;
        LocPtr exit = downhillExit(around);
        if (!exit) return std::nullopt;
        if (exit->isAtPoint()) {
            // Neighbouring triangles can lead to the same vertex, for instance along the edge they
            // share. Without this check each would fork its own path to it. Exits on edges are not
            // compared.
            for (const LocPtr& taken : frame.exitsTaken)
                if (taken->isSameLocation(*exit)) return std::nullopt;
            frame.exitsTaken.push_back(exit->clone());
        }
        // Position and kind are read before the call because flowTo takes the location by value:
        // inside one argument list, the move could empty exit before it is read.
        const KoGePoint3d next = positionOf(*exit);
        const TraceKind kind = kindOfExit(*exit);
        return flowTo(frame, next, kind, std::move(exit));
    }

    // A valley edge goes from kEnterEdge straight to kReturnChild; another edge passes through
    // kAfterOwnExit, where the neighbour gets its turn. Frames of kind kInTriangle use
    // kReturnChild too.
    enum EdgeStage { kEnterEdge, kAfterOwnExit, kReturnChild };

    Step advanceFromEdge(Frame& frame)
    {
        switch (frame.stage) {
        case kEnterEdge: {
            if (m_imp.isValleyEdge(frame.loc)) return followValley(frame);
            frame.stage = kAfterOwnExit;
            // Flow that arrived from elsewhere skips the location's own triangle and only tries
            // the neighbour. A trace starting on the edge may leave on both sides: from P, the
            // first path becomes P, A and a second one P, B. The direct call goes one level deep,
            // as the stage has already changed.
            if (!traceStartsHere(frame)) return advanceFromEdge(frame);
            LocPtr exit = downhillExit(*frame.loc);
            if (!exit) return advanceFromEdge(frame);
            const KoGePoint3d next = positionOf(*exit);
            const TraceKind kind = kindOfExit(*exit);
            return flowTo(frame, next, kind, std::move(exit));
        }
        case kAfterOwnExit: {
            if (frame.childStatus) {
                // Unlike the turn around a vertex, an edge stops at the first branch that does not
                // return kOk and leaves the neighbour untried.
                if (*frame.childStatus != VelkSurfaceStatus::kOk) return Step::finish(*frame.childStatus);
                frame.lastStatus = *frame.childStatus;
                frame.childStatus.reset();
            }
            LocPtr neighbour = frame.loc->getNeighborLoc(false);
            // At an edge without a neighbour, or one whose neighbour offers no exit, the trace
            // ends normally: lastStatus is still kOk here.
            if (!neighbour) return Step::finish(frame.lastStatus);
            LocPtr exit = downhillExit(*neighbour);
            if (!exit) return Step::finish(frame.lastStatus);
            frame.stage = kReturnChild;
            const KoGePoint3d next = positionOf(*exit);
            const TraceKind kind = kindOfExit(*exit);
            return flowTo(frame, next, kind, std::move(exit));
        }
        default:
            return Step::finish(frame.childStatus.value_or(VelkSurfaceStatus::kOk));
        }
    }

    // Down a valley edge to its lower end; an edge level from end to end holds the water.
    Step followValley(Frame& frame)
    {
        KoGePoint3d a, b;
        frame.loc->getEdgePoints(&a, &b);
        if (a.z == b.z) return Step::finish(VelkSurfaceStatus::kOk);
        const bool startIsLower = a.z < b.z;
        LocPtr lower = startIsLower ? frame.loc->getEdgeStartLoc() : frame.loc->getEdgeEndLoc();
        if (!lower) return Step::finish(VelkSurfaceStatus::kFailed);
        frame.stage = kReturnChild;
        return flowTo(frame, startIsLower ? a : b, TraceKind::kFromPoint, std::move(lower));
    }

    Step advanceInTriangle(Frame& frame)
    {
        if (frame.stage == kReturnChild) return Step::finish(frame.childStatus.value_or(VelkSurfaceStatus::kOk));
        LocPtr exit = downhillExit(*frame.loc);
        // Only a start inside a triangle reports a missing exit as a status of its own; the point
        // and edge tracers end with kOk in that case if nothing else went wrong.
        if (!exit) return Step::finish(VelkSurfaceStatus::kNoDownhillExit);
        frame.stage = kReturnChild;
        const KoGePoint3d next = positionOf(*exit);
        const TraceKind kind = kindOfExit(*exit);
        return flowTo(frame, next, kind, std::move(exit));
    }

    VelkSurfaceImp& m_imp;
    KoArray<void*>& m_paths;
    VelkSurfaceTriangleLocList& m_visited;
    const std::uint64_t m_turnBound;
    std::vector<Frame> m_frames;
};

} // namespace

VelkSurfaceStatus::Status VelkSurfaceImp::waterdropPaths(double x, double y, KoArray<void*>& paths)
{
    const LocPtr start = getTriangleLocAtXY(x, y);
    // Nothing has been added to paths yet, so a start outside the surface leaves it unchanged.
    // Later failures keep the path and whatever points it has gathered.
    if (!start) return VelkSurfaceStatus::kOutsideSurface;
    // The trace extends the path it starts, whatever paths held before.
    const int pathIndex = appendNewPath(paths, {x, y, start->getZ()});
    VelkSurfaceTriangleLocList visited;
    Status status;
    if (start->isAtPoint())
        status = traceWaterdropFromPoint(paths, pathIndex, start.get(), &visited);
    else if (start->isOnEdge())
        status = traceWaterdropFromEdge(paths, pathIndex, start.get(), &visited);
    else
        status = traceWaterdropInTriangle(paths, pathIndex, start.get(), &visited);
    // The processed flags outlast the trace, so they must be cleared on every status; a vertex
    // left flagged would end the next trace that reaches it.
    for (const LocPtr& loc : visited) loc->setPointProcessedFlag(false);
    return status;
}

// Sets processed flags and leaves them set: the caller must clear them through visited, which must
// not be null. A path of length one marks the location as the start, so its own triangle is
// examined as well.
VelkSurfaceStatus::Status VelkSurfaceImp::traceWaterdropFromPoint(KoArray<void*>& paths, int pathIndex,
                                                                  VelkSurfaceTriangleLoc* location,
                                                                  VelkSurfaceTriangleLocList* visited)
{
    assert(visited);
    return WaterdropTrace(*this, paths, *visited).run(TraceKind::kFromPoint, pathIndex, location);
}

VelkSurfaceStatus::Status VelkSurfaceImp::traceWaterdropFromEdge(KoArray<void*>& paths, int pathIndex,
                                                                 VelkSurfaceTriangleLoc* location,
                                                                 VelkSurfaceTriangleLocList* visited)
{
    assert(visited);
    return WaterdropTrace(*this, paths, *visited).run(TraceKind::kFromEdge, pathIndex, location);
}

VelkSurfaceStatus::Status VelkSurfaceImp::traceWaterdropInTriangle(KoArray<void*>& paths, int pathIndex,
                                                                   VelkSurfaceTriangleLoc* location,
                                                                   VelkSurfaceTriangleLocList* visited)
{
    assert(visited);
    return WaterdropTrace(*this, paths, *visited).run(TraceKind::kInTriangle, pathIndex, location);
}

// Both triangles must fall toward the shared edge, each judged from its own location. A border
// edge has no second side and is therefore never a valley.
bool VelkSurfaceImp::isValleyEdge(VelkSurfaceTriangleLoc* location)
{
    if (!location->isOnEdge()) return false;
    const LocPtr neighbour = location->getNeighborLoc(false);
    if (!neighbour) return false;
    return slopesTowardEdge(location) && slopesTowardEdge(neighbour.get());
}

bool VelkSurfaceImp::slopesTowardEdge(VelkSurfaceTriangleLoc* location)
{
    if (!location->isOnEdge()) return false;
    const KoGeVector3d n = triangleNormal(*location);
    KoGePoint3d a, b;
    location->getEdgePoints(&a, &b);
    // Cross product of the edge direction and the downhill direction; negative means downhill
    // points to the right of a to b, out of a counter-clockwise triangle. With a = (0,0,0), b =
    // (1,0,0) and third corner (0,1,1) the normal is (0,-1,1), giving -1: toward the edge. A level
    // triangle, or one sloping parallel to the edge, gives 0 and does not count.
    return (b.x - a.x) * n.y - (b.y - a.y) * n.x < 0.0;
}
