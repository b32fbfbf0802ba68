// The handle's streams: the live grid's internals and, from version 197 on, its snapshot.
#include "VelkSurfaceGrid.h"
#include "grid/VelkSurfaceGridImp.h"
#include "grid/VelkSurfaceGridStream.h"

namespace {

constexpr short kFirstVersionWithSnapshot = 197;

} // namespace

bool VelkSurfaceGrid::writeGridInternals(VelkStreamWriteDoubleCallback writeDouble, VelkStreamWriteIntCallback writeInt,
                                         VelkStreamWriteBytesCallback writeBytes, void* user, short version) const
{
    VelkGridStreamOut out(writeDouble, writeInt, writeBytes, user);
    if (!m_imp->writeInternals(out, version)) return false;
    if (version < kFirstVersionWithSnapshot) return true;
    if (!m_snapshot) return out.i32(0);
    // The snapshot part carries the live grid's current geometry, as readers expect.
    const VelkSurfaceGridGeometry& g = m_imp->geometry();
    return out.i32(1) && VelkSurfaceGridImp::writeGeometry(out, g) && m_snapshot->writeInternals(out, version);
}

bool VelkSurfaceGrid::readGridInternals(VelkStreamReadDoubleCallback readDouble, VelkStreamReadIntCallback readInt,
                                        VelkStreamReadBytesCallback readBytes, void* user, short version)
{
    // Both parts are read into fresh objects; the grid and its snapshot change only when all of it read.
    VelkGridStreamIn in(readDouble, readInt, readBytes, user);
    const std::unique_ptr<VelkSurfaceGridImp> live = m_imp->emptyCopyForReading();
    if (!live->readInternals(in, version)) return false;
    std::int32_t hasSnapshot = 0;
    if (version >= kFirstVersionWithSnapshot && !in.i32(hasSnapshot)) return false;
    if (hasSnapshot == 0) {
        m_imp->swapGrid(*live);
        return true;
    }
    VelkSurfaceGridGeometry g;
    if (!VelkSurfaceGridImp::readGeometry(in, g)) return false;
    auto snapshot = std::make_unique<VelkSurfaceGridImp>(g);
    if (!snapshot->readInternals(in, version)) return false;
    m_imp->swapGrid(*live);
    m_snapshot = std::move(snapshot);
    return true;
}

VelkSurfaceFilename VelkSurfaceGrid::writeGRSFile(const VelkSurfaceFilename& name, short version) const
{
    return m_imp->writeGRSFile(name, version);
}

bool VelkSurfaceGrid::readGRSFile(const VelkSurfaceFilename& name, short version)
{
    return m_imp->readGRSFile(name, version);
}
