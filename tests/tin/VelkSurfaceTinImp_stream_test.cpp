/*
 * Checks that a TIN survives being written to bytes and read back, and that a bad stream is
 * refused without disturbing the TIN that was to receive it. The helpers pass in-memory callbacks
 * to the writer and readers, so a test can cut, patch or hand-build a stream. The bytes from
 * streamOf also serve as a snapshot: equal bytes before and after a failed read mean that the
 * streamed state did not change. State that the stream does not carry, such as triangle data, the
 * removed and freed counts and the last found triangle, is checked separately. Later tests repeat
 * the round trip through real files.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <set>

#include "foundation/VelkSurfaceFileManager.h"
#include "support/VelkScopedTempDir.h"
#include "support/VelkTinBuiltFixtures.h"
#include "support/VelkTinEditedFixture.h"
#include "support/VelkTinFixtures.h"
#include "support/VelkTinMemoryStream.h"
#include "tin/VelkSurfaceFileStreamCallbacks.h"
#include "tin/VelkSurfaceTinImp.h"

namespace {

using Bytes = std::vector<unsigned char>;

// A failed write is recorded as a test failure but does not stop the test, so the caller may then
// be comparing a partial stream.
Bytes streamOf(VelkSurfaceTinImp& tin)
{
    VelkTinMemoryStream out;
    EXPECT_TRUE(tin.writeTin(VelkTinMemoryStream::writeUInt, VelkTinMemoryStream::writeBytes, &out));
    return out.bytes;
}

bool readInto(VelkSurfaceTinImp& tin, const Bytes& bytes, short version, VelkTinMemoryStream* used = nullptr)
{
    VelkTinMemoryStream in{bytes};
    const bool ok = tin.readTin(VelkTinMemoryStream::readUInt, VelkTinMemoryStream::readBytes, &in, version);
    // Copied on failure as well as success, so a caller can see how far a refused read got.
    if (used) *used = in;
    return ok;
}

TEST(TinStream, EmptyTinWritesThirtyThreeBytes)
{
    VelkSurfaceTinImp tin;
    // The fixed layout with no records: 5 magic bytes, a 4-byte point count of 0, four 4-byte
    // range point indices of all ones (unset), a triangle count of 0 and a trailing count of 0,
    // which makes 5 + 4 + 16 + 4 + 4 = 33. Point records would follow the range indices and
    // triangle records the triangle count.
    const Bytes expected = {'M',  'M',  'S',  '0',  '1',  0,    0,    0,    0,    0xFF, 0xFF,
                            0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                            0xFF, 0xFF, 0xFF, 0,    0,    0,    0,    0,    0,    0,    0};
    EXPECT_EQ(streamOf(tin), expected);
    VelkSurfaceTinImp back(true);
    EXPECT_TRUE(readInto(back, expected, 701));
    EXPECT_EQ(back.records().pointCount(), 0u);
}

TEST(TinStream, EditedTinRoundTripsByteForByteIntoATinThatHeldData)
{
    auto tin = makeEditedRandomTin(300, 7);
    const Bytes bytes = streamOf(*tin);
    auto target = makeEditedRandomTin(50, 8);
    // Makes the target remember a triangle of its old network. The read must drop that index,
    // which is why lastFoundTriangle is expected to be kNoIndex below.
    target->findTriangleAtXY(50, 50, nullptr, nullptr, nullptr);
    ASSERT_TRUE(readInto(*target, bytes, 701));
    EXPECT_EQ(streamOf(*target), bytes);
    EXPECT_EQ(target->removedPointCount(), tin->removedPointCount());
    EXPECT_GT(target->removedPointCount(), 2u);
    EXPECT_EQ(target->freedTriangleCount(), 2u);
    // Freed triangles keep their slots in the record array, so the record count exceeds the number
    // of triangles by the two freed ones.
    EXPECT_EQ(target->getNumberOfTriangles(), tin->records().triangleCount() - 2);
    EXPECT_EQ(target->lastFoundTriangle(), kNoIndex);
    // The stream holds no triangle data records, so the read must also discard those of the
    // previous content.
    EXPECT_EQ(target->records().triangleDataCount(), 0u);
    for (std::uint32_t t = 0; t < tin->records().triangleCount(); ++t) {
        ASSERT_EQ(target->getDeletedFlag(t), tin->getDeletedFlag(t)) << t;
        ASSERT_EQ(target->triangleHasRangePoint(t), tin->triangleHasRangePoint(t)) << t;
    }
    EXPECT_TRUE(target->validate(nullptr));
}

TEST(TinStream, EachVersionReadsWhatItWrote)
{
    auto tin = makeEditedRandomTin(40, 3);
    const Bytes current = streamOf(*tin);
    const std::uint32_t n = tin->records().pointCount(), t = tin->records().triangleCount();
    // Before 701: no trailing block; before 661: no magic either.
    const Bytes noTrailing(current.begin(), current.end() - 4);
    // Skips the 5 magic bytes, so this form starts directly with the point count.
    const Bytes noMagic(noTrailing.begin() + 5, noTrailing.end());

    struct Case {
        short version;
        Bytes stream;
        bool dataKept;
    };
    // Version 700 is given the full stream on purpose: it accepts the magic but does not consume
    // the trailing count, so 4 bytes stay unread. Only 701 keeps the m_data index of a triangle;
    // the older versions reset it to kNoIndex although the record bytes are the same.
    for (const Case& c : {Case{701, current, true}, Case{700, current, false}, Case{661, noTrailing, false},
                          Case{660, noMagic, false}, Case{609, noMagic, false}}) {
        SCOPED_TRACE(c.version);
        VelkSurfaceTinImp back;
        VelkTinMemoryStream used;
        ASSERT_TRUE(readInto(back, c.stream, c.version, &used));
        EXPECT_EQ(back.records().pointCount(), n);
        EXPECT_EQ(back.records().triangleCount(), t);
        EXPECT_EQ(back.triangleRecord(0)->m_data, c.dataKept ? tin->triangleRecord(0)->m_data : kNoIndex);
        // 661 to 700 leave the trailing word for whatever reads next.
        EXPECT_EQ(c.stream.size() - used.position, c.version == 700 ? 4u : 0u);
    }
    // At 660 no magic is expected, so its first four bytes 'M', 'M', 'S', '0' are taken as a
    // little-endian point count of 0x30534D4D, about 810 million, and the read must fail.
    VelkSurfaceTinImp misread;
    EXPECT_FALSE(readInto(misread, current, 660));

    // A trailing block of three records is skipped whole.
    Bytes trailing(current.begin(), current.end() - 4);
    const Bytes three = {3, 0, 0, 0};
    trailing.insert(trailing.end(), three.begin(), three.end());
    // Three records of 32 bytes each make the 96 filler bytes. The position check below shows that
    // the reader consumes them instead of stopping after the count.
    trailing.resize(trailing.size() + 96, 0xAB);
    VelkSurfaceTinImp back;
    VelkTinMemoryStream used;
    EXPECT_TRUE(readInto(back, trailing, 701, &used));
    EXPECT_EQ(used.position, trailing.size());
}

// Appends v lowest byte first whatever the byte order of the host, e.g. 4 becomes 4, 0, 0, 0.
void putU32(Bytes& b, std::uint32_t v)
{
    for (int k = 0; k < 4; ++k) b.push_back(static_cast<unsigned char>(v >> (8 * k)));
}

template <typename Record>
void putRecord(Bytes& b, const Record& r)
{
    // Takes the record as it lies in memory, so Record has to be trivially copyable and its layout
    // is the stream layout.
    const auto* p = reinterpret_cast<const unsigned char*>(&r);
    b.insert(b.end(), p, p + sizeof r);
}

using Corners = std::multiset<std::pair<double, double>>;

// A hand-built stream together with the geometry it describes. Coordinates identify a triangle
// independently of point numbering, triangle order and starting corner, so they still match after
// the reader renumbers.
struct TypedBlockStream {
    Bytes bytes;
    std::set<Corners> triangles; // as sets of point coordinates
};

// The range square split at p and q (points 0-3 range, 4 = p, 5 = q) in the typed-block form;
// damage may alter the point records before they are written.
template <typename Damage>
TypedBlockStream typedBlockStream(Damage damage)
{
    // The square starts with two triangles and each split adds one point and two triangles, so the
    // stream carries six points and six triangles.
    auto tin = makeRangeSquareTin();
    splitTriangle(*tin, 0, 3, -3, 1);
    splitTriangle(*tin, 1, -3, 3, 2);
    damage(*tin);
    // Typed-block order: type-2 points (p, q) first, then the range points.
    const std::uint32_t typedIndex[6] = {2, 3, 4, 5, 0, 1};
    TypedBlockStream s;
    Bytes& b = s.bytes;
    putU32(b, 4);
    putU32(b, 1); // range points
    putU32(b, 4);
    for (std::uint32_t i = 0; i < 4; ++i) putRecord(b, *tin->pointRecord(i));
    putU32(b, 16); // a type word alone
    putU32(b, 2);
    putU32(b, 2);
    putRecord(b, *tin->pointRecord(4));
    putRecord(b, *tin->pointRecord(5));
    putU32(b, 8);
    putU32(b, 0);
    putU32(b, tin->records().triangleCount());
    for (std::uint32_t t = 0; t < tin->records().triangleCount(); ++t) {
        VelkSurfaceTinTriangle r = *tin->triangleRecord(t);
        Corners corners;
        for (std::uint32_t& v : r.m_points) {
            // The coordinates must be looked up before v is overwritten, because the new number
            // refers to the typed-block order and not to this TIN. Since r is a copy, the TIN
            // keeps its own numbering.
            corners.insert({tin->pointRecord(v)->m_x, tin->pointRecord(v)->m_y});
            v = typedIndex[v];
        }
        s.triangles.insert(corners);
        putRecord(b, r);
    }
    return s;
}

bool readTypedBlock(VelkSurfaceTinImp& tin, const Bytes& bytes)
{
    VelkTinMemoryStream in{bytes};
    return tin.readTypedBlockTin(VelkTinMemoryStream::readUInt, VelkTinMemoryStream::readBytes, &in);
}

TEST(TinStream, TypedBlockFormReadsIntoEmptyStorageAndRenumbers)
{
    const TypedBlockStream s = typedBlockStream([](VelkSurfaceTinImp&) {});
    const Bytes& b = s.bytes;
    const std::set<Corners>& expected = s.triangles;
    VelkSurfaceTinImp back(true);
    ASSERT_TRUE(readTypedBlock(back, b));
    EXPECT_EQ(back.records().pointCount(), 6u);
    EXPECT_TRUE(back.validate(nullptr));
    // The indices in the stream do not survive the load, and the version going to 1 on a new TIN
    // is how that shows.
    EXPECT_EQ(back.renumberingVersion(), 1u);
    std::set<Corners> got;
    for (std::uint32_t t = 0; t < back.records().triangleCount(); ++t) {
        Corners corners;
        for (const std::uint32_t v : back.triangleRecord(t)->m_points)
            corners.insert({back.pointRecord(v)->m_x, back.pointRecord(v)->m_y});
        got.insert(corners);
    }
    // The winding of a triangle is lost in a Corners set, so this proves only that the same corner
    // triples came back; validate covers the structure.
    EXPECT_EQ(got, expected);
}

// A typed-block stream whose triangles name a removed point (one with a stale processed mark
// once reached renumbering and sent the next lookup past the point array) is refused.
TEST(TinStream, TypedBlockStreamWithATriangleAtARemovedPointIsRefused)
{
    auto target = makeEditedRandomTin(30, 5);
    const Bytes before = streamOf(*target);
    for (const std::uint32_t flags :
         {VelkSurfaceTinPoint::kDeleted | VelkSurfaceTinPoint::kProcessed, VelkSurfaceTinPoint::kDuplicate}) {
        SCOPED_TRACE(flags);
        const TypedBlockStream s =
            typedBlockStream([flags](VelkSurfaceTinImp& tin) { tin.pointRecord(4)->m_flags |= flags; });
        EXPECT_FALSE(readTypedBlock(*target, s.bytes));
    }
    // One target serves both attempts, so a partial change made by either would show here.
    EXPECT_EQ(streamOf(*target), before);
}

TEST(TinStream, CorruptStreamsFailAndLeaveTheTargetUnchanged)
{
    // Four range points, two split points and one removed point give n = 7; six triangles and one
    // freed triangle give t = 7. The removed point and the freed triangle, both at index 6,
    // provide indices that are in bounds but lie outside the network.
    auto small = makeRangeSquareTin();
    splitTriangle(*small, 0, 3, -3, 1);
    splitTriangle(*small, 1, -3, 3, 2);
    const std::uint32_t removedPoint = small->addPoint(VelkSurfacePoint::kAddedPoint, 1);
    small->setPointDeletedFlag(removedPoint, true);
    const std::uint32_t freedTriangle = small->addTriangle(1);
    small->freeTriangle(freedTriangle);
    const Bytes valid = streamOf(*small);
    const std::size_t n = small->records().pointCount(), t = small->records().triangleCount();

    std::vector<std::pair<std::string, Bytes>> corrupt;
    // Stops one byte short of the full length. With n = t = 7 the stream has 33 + 32 * 14 = 481
    // bytes, so the prefixes run from 0 to 480 bytes.
    for (std::size_t cut = 0; cut < valid.size(); ++cut)
        corrupt.emplace_back("truncated at " + std::to_string(cut), Bytes(valid.begin(), valid.begin() + cut));
    const auto flipped = [&](std::size_t offset, unsigned char mask) {
        Bytes b = valid;
        b[offset] ^= mask;
        return b;
    };
    for (std::size_t k = 0; k < 5; ++k) corrupt.emplace_back("magic byte " + std::to_string(k), flipped(k, 0x01));
    // The high byte of every count and index field: each then points past its array.
    std::vector<std::size_t> indexFields = {5, 9, 13, 17, 21, 25 + 32 * n, 29 + 32 * (n + t)};
    // Bytes 4 to 7 of a point record hold its owner; for a removed point the same field links the
    // list of removed points.
    for (std::size_t i = 0; i < n; ++i) indexFields.push_back(25 + 32 * i + 4);
    for (std::size_t i = 0; i < t; ++i)
        for (std::size_t f = 0; f < 6; ++f) indexFields.push_back(29 + 32 * n + 32 * i + 4 * f);
    // Offset 3 is the high byte of a little-endian field. A count of 7 becomes 0x40000007, and an
    // unset index of all ones becomes 0xBFFFFFFF, which no longer means "none" and is out of range
    // too.
    for (const std::size_t field : indexFields)
        corrupt.emplace_back("field at " + std::to_string(field), flipped(field + 3, 0x40));
    const auto withU32 = [&](std::size_t offset, std::uint32_t v) {
        Bytes b = valid;
        for (int k = 0; k < 4; ++k) b[offset + k] = static_cast<unsigned char>(v >> (8 * k));
        return b;
    };
    // At 32 bytes a record these counts ask for nearly 128 GiB and 64 GiB, sizes that do not fit
    // in 32 bits, so a count has to be checked before it is used to size or fill storage.
    corrupt.emplace_back("point count 0xFFFFFFF0", withU32(5, 0xFFFFFFF0u));
    corrupt.emplace_back("point count 0x7FFFFFFF", withU32(5, 0x7FFFFFFFu));
    corrupt.emplace_back("triangle count 0xFFFFFFFF", withU32(25 + 32 * n, 0xFFFFFFFFu));
    corrupt.emplace_back("trailing count 0xFFFFFFF0", withU32(29 + 32 * (n + t), 0xFFFFFFF0u));
    // Offset 13 is the second range point index. The other three stay set, and such a mixture is
    // refused, whereas the empty TIN with all four unset is accepted.
    corrupt.emplace_back("one range point unset", withU32(13, 0xFFFFFFFFu));
    // The smallest index out of bounds: with n = 7 the valid ones are 0 to 6. The next case does
    // the same for the first neighbour of triangle 0.
    corrupt.emplace_back("vertex past the points", withU32(29 + 32 * n, static_cast<std::uint32_t>(n)));
    corrupt.emplace_back("neighbour past the triangles", withU32(29 + 32 * n + 12, static_cast<std::uint32_t>(t)));
    // In bounds, but naming records outside the network, whose fields mean something else.
    corrupt.emplace_back("vertex at a removed point", withU32(29 + 32 * n, removedPoint));
    corrupt.emplace_back("neighbour is a freed triangle", withU32(29 + 32 * n + 12, freedTriangle));
    // Point 4 is the first split point and still in use, so its owner must be a triangle of the
    // network that holds it.
    corrupt.emplace_back("live point owned by a freed triangle", withU32(25 + 32 * 4 + 4, freedTriangle));

    // The same target takes all the corrupt streams in turn, so damage from any one of them
    // remains visible in the checks after the loop.
    auto target = makeEditedRandomTin(30, 11);
    const Bytes before = streamOf(*target);
    const std::uint32_t removedBefore = target->removedPointCount(), freedBefore = target->freedTriangleCount();
    for (const auto& [name, bytes] : corrupt) {
        SCOPED_TRACE(name);
        VelkTinMemoryStream used;
        EXPECT_FALSE(readInto(*target, bytes, 701, &used));
        if (name == "point count 0xFFFFFFF0") {
            // Byte 9 is the end of the magic (5) and the point count (4), so not even the range
            // point indices were read.
            EXPECT_EQ(used.position, 9u); // refused before any record
        }
    }
    EXPECT_EQ(streamOf(*target), before);
    EXPECT_EQ(target->removedPointCount(), removedBefore);
    EXPECT_EQ(target->freedTriangleCount(), freedBefore);
    EXPECT_TRUE(target->validate(nullptr));
}

TEST(TinStream, FilesRoundTripAndReportFailures)
{
    VelkScopedTempDir dir;
    auto tin = makeEditedRandomTin(200, 5);
    const Bytes bytes = streamOf(*tin);
    const VelkSurfaceFilename mms((dir.path() / "surface.mms").wstring().c_str());
    // Success is reported by returning the file name; the call into a directory that does not
    // exist returns an empty one.
    ASSERT_EQ(tin->writeMMSFile(mms), mms);
    VelkSurfaceTinImp back;
    ASSERT_TRUE(back.readMMSFile(mms, 701));
    EXPECT_EQ(streamOf(back), bytes);
    EXPECT_FALSE(back.readMMSFile((dir.path() / "missing.mms").wstring().c_str(), 701));
    // The failed open must leave the content of the previous read in place.
    EXPECT_EQ(streamOf(back), bytes);
    EXPECT_TRUE(tin->writeMMSFile((dir.path() / "no" / "such" / "dir.mms").wstring().c_str()).empty());

    // Raw record files, with triangle data and (a TIN without any) without ".tda".
    const VelkSurfaceFilename raw((dir.path() / "raw").wstring().c_str());
    ASSERT_TRUE(tin->writeRawRecordFiles(raw));
    VelkSurfaceTinImp withData(true);
    ASSERT_TRUE(withData.CreateFromPtsTri(raw));
    EXPECT_EQ(streamOf(withData), bytes);
    EXPECT_EQ(withData.removedPointCount(), tin->removedPointCount());
    EXPECT_EQ(withData.freedTriangleCount(), 2u);
    EXPECT_TRUE(withData.validate(nullptr));
    const std::uint32_t dataCount = tin->records().triangleDataCount();
    ASSERT_EQ(withData.records().triangleDataCount(), dataCount);
    for (std::uint32_t d = 0; d < dataCount; ++d)
        ASSERT_EQ(std::memcmp(withData.records().triangleData(d), tin->records().triangleData(d), 64), 0) << d;

    auto plain = makeRangeSquareTin();
    splitTriangle(*plain, 0, 3, -3, 1);
    const VelkSurfaceFilename rawPlain((dir.path() / "plain").wstring().c_str());
    ASSERT_TRUE(plain->writeRawRecordFiles(rawPlain));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "plain.tda"));
    VelkSurfaceTinImp loaded(true);
    ASSERT_TRUE(loaded.CreateFromPtsTri(rawPlain));
    EXPECT_EQ(streamOf(loaded), streamOf(*plain));
    EXPECT_EQ(loaded.records().triangleDataCount(), 0u);

    // A missing ".tri" fails and keeps what the TIN held; a missing ".tda" is no failure.
    std::filesystem::remove(dir.path() / "raw.tri");
    EXPECT_FALSE(withData.CreateFromPtsTri(raw));
    // The ".tda" file is still on disk, so this also shows that the triangle data is not replaced
    // when the triangles cannot be loaded.
    EXPECT_EQ(withData.records().triangleDataCount(), dataCount);
    EXPECT_EQ(streamOf(withData), bytes);
}

TEST(TinStream, RawLoadWithoutFourRangePointsHasNone)
{
    VelkScopedTempDir dir;
    auto tin = makeRangeSquareTin();
    splitTriangle(*tin, 0, 3, -3, 1);
    // Retype one range point: three remain, so the loaded TIN has no range points.
    auto& flags = tin->pointRecord(0)->m_flags;
    // The old type bits have to be cleared first, or they would combine with the 2 into another
    // type. The other flag bits are kept.
    flags = (flags & ~VelkSurfaceTinPoint::kTypeMask) | (2u << VelkSurfaceTinPoint::kTypeShift);
    const VelkSurfaceFilename raw((dir.path() / "three").wstring().c_str());
    ASSERT_TRUE(tin->writeRawRecordFiles(raw));
    VelkSurfaceTinImp loaded;
    ASSERT_TRUE(loaded.CreateFromPtsTri(raw));
    std::uint32_t ll = 0;
    loaded.getRangePoints(&ll, nullptr, nullptr, nullptr);
    EXPECT_EQ(ll, kNoIndex);
    // Three points still carry the range type, but without a full set of four no triangle may
    // count as touching a range point.
    for (std::uint32_t t = 0; t < loaded.records().triangleCount(); ++t) EXPECT_FALSE(loaded.triangleHasRangePoint(t));
}

TEST(TinStream, FileCallbacksWithoutAManagerFail)
{
    VelkSurfaceFileManager* none = nullptr;
    unsigned int value = 0;
    char byte = 0;
    // The callbacks take a pointer to a manager pointer as user data, so either level can be null:
    // no user data at all, or user data that points to a null manager. Both must return false
    // without a dereference.
    for (void* user : {static_cast<void*>(nullptr), static_cast<void*>(&none)}) {
        EXPECT_FALSE(fileWriteUIntCallback(1, user));
        EXPECT_FALSE(fileWriteBytesCallback(&byte, 1, user));
        EXPECT_FALSE(fileReadUIntCallback(&value, user));
        EXPECT_FALSE(fileReadBytesCallback(&byte, 1, user));
    }
}

} // namespace
