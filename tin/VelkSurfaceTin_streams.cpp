// The handle's streams, files, renumbering and page statistics.
#include "VelkSurfaceTin.h"
#include "tin/VelkSurfaceTinImp.h"

namespace {

// Streams from this version on carry a flag word after the TIN, and the snapshot when it is 1.
constexpr short kFirstVersionWithSnapshot = 197;
// Streams before this version are in the older typed-block form.
constexpr short kFirstVersionWithRecordBlocks = 609;

} // namespace

std::unique_ptr<VelkSurfaceTin> VelkSurfaceTin::CreateFromMMS(const VelkSurfaceFilename& path, const wchar_t* name,
                                                              const wchar_t* description)
{
    // The file is read into a bare implementation before a handle exists, so a failed read returns
    // null and frees what was read so far.
    auto imp = std::make_unique<VelkSurfaceTinImp>(name, description, false);
    if (!imp->readMMSFile(path, 701)) return nullptr;
    auto tin = std::make_unique<VelkSurfaceTin>(nullptr, nullptr, true);
    // release() ends the local pointer's ownership; with get() instead, the implementation would
    // be freed on return while the handle still pointed to it.
    tin->setImp(imp.release());
    return tin;
}

std::unique_ptr<VelkSurfaceTin> VelkSurfaceTin::CreateFromPtsTri(const VelkSurfaceFilename& path, const wchar_t* name,
                                                                 const wchar_t* description)
{
    auto imp = std::make_unique<VelkSurfaceTinImp>(name, description, false);
    if (!imp->CreateFromPtsTri(path)) return nullptr;
    auto tin = std::make_unique<VelkSurfaceTin>(nullptr, nullptr, true);
    tin->setImp(imp.release());
    return tin;
}

bool VelkSurfaceTin::writeTin(VelkStreamWriteUIntCallback writeUInt, VelkStreamWriteBytesCallback writeBytes,
                              void* user, short version)
{
    // The version is not passed on here: it decides only whether anything follows the TIN. At 196
    // the stream ends after it; at 197 a flag word follows, 0 without a snapshot, or 1 and then
    // the snapshot.
    const bool written = m_imp->writeTin(writeUInt, writeBytes, user);
    if (version < kFirstVersionWithSnapshot || !written) return written;
    if (!m_snapshot) return writeUInt(0, user) == true;
    return writeUInt(1, user) == true && m_snapshot->writeTin(writeUInt, writeBytes, user);
}

bool VelkSurfaceTin::readTin(VelkStreamReadUIntCallback readUInt, VelkStreamReadBytesCallback readBytes, void* user,
                             short version)
{
    // One reader serves the live TIN and the snapshot, so both are decoded in the form that the
    // version calls for. Version 150 reads typed blocks and stops before the flag; version 300
    // reads typed blocks for both, with the flag between them.
    const auto read = [&](VelkSurfaceTinImp& imp) {
        return version < kFirstVersionWithRecordBlocks ? imp.readTypedBlockTin(readUInt, readBytes, user)
                                                       : imp.readTin(readUInt, readBytes, user, version);
    };
    const bool live = read(*m_imp);
    if (version < kFirstVersionWithSnapshot || !live) return live;
    unsigned int flag = 0;
    // From here on the live TIN has already been read in, so a false result does not mean that the
    // handle is unchanged.
    if (readUInt(&flag, user) != true) return false;
    if (flag == 0) return true;
    // The old snapshot belongs to the TIN just replaced: it goes whether or not the new one reads.
    m_snapshot.reset();
    // Read into a local first: if this fails, m_snapshot stays null and does not hold a partly
    // read TIN.
    auto snapshot = std::make_unique<VelkSurfaceTinImp>(nullptr, nullptr, false);
    if (!read(*snapshot)) return false;
    m_snapshot = std::move(snapshot);
    return true;
}

// The version argument is ignored, unlike in readMMSFile, which hands it on.
VelkSurfaceFilename VelkSurfaceTin::writeMMSFile(const VelkSurfaceFilename& path, short)
{
    return m_imp->writeMMSFile(path);
}

bool VelkSurfaceTin::readMMSFile(const VelkSurfaceFilename& path, short version)
{
    return m_imp->readMMSFile(path, version);
}

bool VelkSurfaceTin::writeTo(const VelkSurfaceFilename& path)
{
    return m_imp->writeRawRecordFiles(path);
}

void VelkSurfaceTin::renumberFile()
{
    m_imp->renumberFile();
}

bool VelkSurfaceTin::fileNeedsRenumbering()
{
    return m_imp->fileNeedsRenumbering();
}

bool VelkSurfaceTin::checkTin(CoherencyData* data)
{
    // Only validate decides the result; the coherency data is filled in for an invalid TIN too,
    // and does not change the answer.
    const bool valid = m_imp->validate(nullptr);
    if (data) m_imp->computeCoherencyData(data);
    return valid;
}

std::uint64_t VelkSurfaceTin::getSurfaceSize() const
{
    // Points and triangles both count as 32 each: 1000 points and 2000 triangles give 96000, and a
    // snapshot of the same size doubles that. The conversion comes before the sum, so the
    // arithmetic is done in 64 bits.
    const auto size = [](VelkSurfaceTinImp& imp) {
        return (std::uint64_t(imp.records().pointCount()) + imp.records().triangleCount()) * 32;
    };
    return size(*m_imp) + (m_snapshot ? size(*m_snapshot) : 0);
}
