// Feeds arbitrary bytes to the TIN readers. The first byte b picks the reader: b % 6 the stream
// version, (b / 6) % 3 the form: 0 the stream callbacks, 1 readMMSFile from a file holding the rest,
// 2 CreateFromPtsTri from a .pnt and a .tri file (the next four bytes, little-endian, give the
// .pnt file's share of the rest). A read that succeeds must leave a TIN that validation,
// navigation, queries, writing and renumbering can walk.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "support/VelkTinMemoryStream.h"
#include "tin/VelkSurfaceTinImp.h"

namespace {

// One folder for the whole run, made on first use and removed at exit. A plain array, so that it
// outlives the exit handler that removes the folder.
char gScratchFolder[] = "/tmp/velk-fuzz-XXXXXX";

void removeScratchFolder()
{
    for (const char* name : {"/in.mms", "/in.pnt", "/in.tri"}) std::remove((std::string(gScratchFolder) + name).c_str());
    rmdir(gScratchFolder);
}

std::string scratchFolder()
{
    static const bool made = [] {
        if (!mkdtemp(gScratchFolder)) std::abort();
        std::atexit(removeScratchFolder);
        return true;
    }();
    (void)made;
    return gScratchFolder;
}

void writeFile(const std::string& path, const std::uint8_t* data, std::size_t size)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
    std::fclose(file);
}

std::wstring wide(const std::string& path)
{
    return std::wstring(path.begin(), path.end());
}

bool readAsForm(VelkSurfaceTinImp& tin, int form, short version, const std::uint8_t* data, std::size_t size)
{
    if (form == 0) {
        VelkTinMemoryStream in;
        in.bytes.assign(data, data + size);
        return version < 609
                   ? tin.readTypedBlockTin(VelkTinMemoryStream::readUInt, VelkTinMemoryStream::readBytes, &in)
                   : tin.readTin(VelkTinMemoryStream::readUInt, VelkTinMemoryStream::readBytes, &in, version);
    }
    const std::string base = scratchFolder() + "/in";
    if (form == 1) {
        writeFile(base + ".mms", data, size);
        return tin.readMMSFile(VelkSurfaceFilename(wide(base + ".mms").c_str()), version);
    }
    if (size < 4) return false;
    const std::uint32_t share = data[0] | (data[1] << 8) | (data[2] << 16) | (std::uint32_t{data[3]} << 24);
    const std::size_t pointBytes = size > 4 ? share % (size - 4 + 1) : 0;
    writeFile(base + ".pnt", data + 4, pointBytes);
    writeFile(base + ".tri", data + 4 + pointBytes, size - 4 - pointBytes);
    return tin.CreateFromPtsTri(wide(base).c_str());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1) return 0;
    static const short versions[] = {500, 609, 660, 661, 700, 701};
    const short version = versions[data[0] % 6];
    const int form = (data[0] / 6) % 3;
    VelkSurfaceTinImp tin(true);
    if (!readAsForm(tin, form, version, data + 1, size - 1)) return 0;
    tin.validate(nullptr);
    std::uint32_t tri = kNoIndex;
    tin.findTriangleAtXY(0.5, 0.5, &tri, nullptr, nullptr);
    double z = 0.0;
    (void)tin.findElevationAtXY(0.5, 0.5, &z, true);
    double minimum = 0.0, maximum = 0.0;
    tin.getSlopeRange(&minimum, &maximum);
    VelkTinMemoryStream out;
    tin.writeTin(VelkTinMemoryStream::writeUInt, VelkTinMemoryStream::writeBytes, &out);
    tin.renumberFile();
    return 0;
}
