// Feeds arbitrary bytes to the TIN stream readers. The first byte picks the reader version; a
// read that succeeds must leave a TIN that validation, navigation and writing can walk.
#include <cstddef>
#include <cstdint>

#include "support/VelkTinMemoryStream.h"
#include "tin/VelkSurfaceTinImp.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1) return 0;
    static const short versions[] = {500, 609, 660, 661, 700, 701};
    const short version = versions[data[0] % 6];
    VelkTinMemoryStream in;
    in.bytes.assign(data + 1, data + size);
    VelkSurfaceTinImp tin(true);
    const bool ok = version < 609
                        ? tin.readTypedBlockTin(VelkTinMemoryStream::readUInt, VelkTinMemoryStream::readBytes, &in)
                        : tin.readTin(VelkTinMemoryStream::readUInt, VelkTinMemoryStream::readBytes, &in, version);
    if (ok) {
        tin.validate(nullptr);
        std::uint32_t tri = kNoIndex;
        tin.findTriangleAtXY(0.5, 0.5, &tri, nullptr, nullptr);
        VelkTinMemoryStream out;
        tin.writeTin(VelkTinMemoryStream::writeUInt, VelkTinMemoryStream::writeBytes, &out);
        tin.renumberFile();
    }
    return 0;
}
