/*
 * Checks that a TIN and its snapshot survive being written and read, through memory streams and
 * through files. TINs built from seeded random points are written at a chosen format version, and
 * the bytes are compared after the round trip. Versions 196 and 197 are compared to show where the
 * snapshot flag begins. The last test covers the renumbering that ends a snapshot edit.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "VelkSurfaceTin.h"
#include "support/VelkScopedTempDir.h"
#include "support/VelkTinMemoryStream.h"

namespace {

// The seed and count together fix the content, so different arguments give TINs whose streams can
// be told apart.
std::unique_ptr<VelkSurfaceTin> loadedTin(int count, unsigned seed)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(0.0, 100.0);
    KoArray<KoGePoint3d> points;
    for (int k = 0; k < count; ++k) points.append(KoGePoint3d(u(gen), u(gen), u(gen)));
    auto tin = std::make_unique<VelkSurfaceTin>(L"survey", nullptr, true);
    EXPECT_EQ(tin->addPointArray(points, VelkSurfacePoint::kAddedPoint, nullptr), VelkSurfaceStatus::kOk);
    return tin;
}

std::vector<unsigned char> streamOf(VelkSurfaceTin& tin, short version)
{
    VelkTinMemoryStream out;
    EXPECT_TRUE(tin.writeTin(VelkTinMemoryStream::writeUInt, VelkTinMemoryStream::writeBytes, &out, version));
    return out.bytes;
}

TEST(TinHandleStreams, SnapshotTravelsAfterAFlagFromVersion197)
{
    auto tin = loadedTin(200, 1);
    const auto old = streamOf(*tin, 196);
    auto with0 = streamOf(*tin, 197);
    ASSERT_EQ(with0.size(), old.size() + 4);
    // The four extra bytes are the flag at the very end, zero because this TIN has no snapshot.
    EXPECT_EQ(std::vector<unsigned char>(with0.end() - 4, with0.end()), std::vector<unsigned char>(4, 0));

    auto other = loadedTin(50, 2);
    ASSERT_EQ(other->createSnapshot(), VelkSurfaceStatus::kOk);
    const auto withSnapshot = streamOf(*other, 701);

    // Reading a stream with a snapshot replaces the target's; one with the flag 0 keeps it.
    VelkTinMemoryStream in{withSnapshot};
    ASSERT_TRUE(tin->readTin(VelkTinMemoryStream::readUInt, VelkTinMemoryStream::readBytes, &in, 701));
    // The reader must use up the whole stream, snapshot included, and stop exactly at its end.
    EXPECT_EQ(in.position, withSnapshot.size());
    ASSERT_TRUE(tin->hasSnapshot());
    EXPECT_EQ(streamOf(*tin, 701), withSnapshot);
    EXPECT_TRUE(tin->validateSnapshot());

    VelkTinMemoryStream flag0{with0};
    ASSERT_TRUE(tin->readTin(VelkTinMemoryStream::readUInt, VelkTinMemoryStream::readBytes, &flag0, 701));
    EXPECT_TRUE(tin->hasSnapshot());
    // The live TIN is the one with 200 points again, with 402 triangles, although the snapshot
    // kept beside it came from the one with 50.
    EXPECT_EQ(tin->getNumberOfSurfaceTriangles(), 2u * 200u + 2u);

    // A stream cut inside the snapshot fails.
    VelkTinMemoryStream cut{std::vector<unsigned char>(withSnapshot.begin(), withSnapshot.end() - 10)};
    EXPECT_FALSE(tin->readTin(VelkTinMemoryStream::readUInt, VelkTinMemoryStream::readBytes, &cut, 701));
    VelkTinMemoryStream noFlag{old};
    // Written at 196, the stream ends before the flag. Read as 701, it has to fail where the flag
    // is expected.
    EXPECT_FALSE(tin->readTin(VelkTinMemoryStream::readUInt, VelkTinMemoryStream::readBytes, &noFlag, 701));
}

TEST(TinHandleStreams, FilesAndFactories)
{
    VelkScopedTempDir dir;
    auto tin = loadedTin(300, 3);
    const auto bytes = streamOf(*tin, 196);

    const VelkSurfaceFilename mms((dir.path() / "survey.mms").wstring().c_str());
    EXPECT_EQ(tin->writeMMSFile(mms, 701), mms);
    auto back = VelkSurfaceTin::CreateFromMMS(mms, L"back", nullptr);
    ASSERT_NE(back, nullptr);
    // Compared at version 196, which leaves the snapshot flag out of the bytes.
    EXPECT_EQ(streamOf(*back, 196), bytes);
    VelkSurfaceTin::CoherencyData data{};
    EXPECT_TRUE(back->checkTin(&data));
    EXPECT_EQ(data.trianglesVisitedPerTriangleRecord, 1.0);
    // 32 bytes for each of 304 points and 602 triangles: 300 added points plus four more, and 2 *
    // 300 + 2 triangles.
    EXPECT_EQ(back->getSurfaceSize(), 32u * (304u + 602u));
    EXPECT_EQ(VelkSurfaceTin::CreateFromMMS((dir.path() / "missing.mms").wstring().c_str(), nullptr, nullptr), nullptr);

    const VelkSurfaceFilename temp = tin->writeMMSFile(VelkSurfaceFilename(), 701);
    ASSERT_FALSE(temp.empty());
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(static_cast<const wchar_t*>(temp))));
    // The temporary file stays on disk after the write, so the caller has to remove it.
    std::filesystem::remove(std::filesystem::path(static_cast<const wchar_t*>(temp)));
    // The folder "no" does not exist and the writer does not create it; the empty result reports
    // the failure.
    EXPECT_TRUE(tin->writeMMSFile((dir.path() / "no" / "dir.mms").wstring().c_str(), 701).empty());

    const VelkSurfaceFilename raw((dir.path() / "survey").wstring().c_str());
    ASSERT_TRUE(tin->writeTo(raw));
    auto fromRaw = VelkSurfaceTin::CreateFromPtsTri(raw, nullptr, nullptr);
    ASSERT_NE(fromRaw, nullptr);
    EXPECT_EQ(streamOf(*fromRaw, 196), bytes);
    EXPECT_EQ(VelkSurfaceTin::CreateFromPtsTri((dir.path() / "none").wstring().c_str(), nullptr, nullptr), nullptr);
    EXPECT_FALSE(tin->writeTo((dir.path() / "no" / "raw").wstring().c_str()));
}

TEST(TinHandleStreams, EndingASnapshotEditRenumbersTheSnapshot)
{
    auto tin = loadedTin(100, 4);
    ASSERT_EQ(tin->createSnapshot(), VelkSurfaceStatus::kOk);
    // From here until endEditSnapshot, edits made through the handle go to the snapshot and not to
    // the live TIN.
    tin->startEditSnapshot();
    tin->addPoint(1, 1, 1, VelkSurfacePoint::kAddedPoint); // stored, outside the network
    tin->endEditSnapshot();
    // Still 0, because ending the edit renumbers the snapshot and leaves the live TIN's own count
    // alone.
    EXPECT_EQ(tin->getRenumberingVersion(), 0);
    EXPECT_TRUE(tin->validateSnapshot());
    // The snapshot was renumbered: the stored point outside the network is gone.
    ASSERT_EQ(tin->restoreSnapshot(), VelkSurfaceStatus::kOk);
    std::uint32_t total = 0;
    tin->getNumberOfPoints(0xFFFFFFFFu, &total, nullptr, nullptr);
    // The 100 loaded points plus four more; the point added during the edit would have made it
    // 105.
    EXPECT_EQ(total, 104u);
    // The live TIN renumbers on request.
    tin->renumberFile();
    EXPECT_EQ(tin->getRenumberingVersion(), 1);
    EXPECT_FALSE(tin->fileNeedsRenumbering());
}

} // namespace
