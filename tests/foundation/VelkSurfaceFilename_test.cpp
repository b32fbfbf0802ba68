/*
 * Checks a wide-character path class: its editing operations, shape queries, splitting, stream
 * output, UTF-8 conversion and temporary file creation. The path operations are driven by one
 * table, in which each row names an operation, an input and the exact text expected; apply runs
 * the row and returns the result as a string. The same table supplies inputs for the check that
 * normalizing twice equals normalizing once. The conversion tests run over the whole code point
 * range and then over malformed input, where damaged bytes must turn into U+FFFD.
 */
#include "VelkSurfaceFilename.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// A failing row prints this value as a number, counted from 0 for kNormalize, so the order matters
// when reading the test output.
enum class PathOp { kNormalize, kJoin, kFormatFile, kFormatDirectory, kHead, kTruncHead, kTail, kTruncTail };

struct PathCase {
    PathOp op;
    const wchar_t* path;
    const wchar_t* other; // the joined text, for kJoin only
    const wchar_t* want;
};

// Normalised paths use '/'; a network path keeps its two leading '\'.
const PathCase kPathCases[] = {
    {PathOp::kNormalize, L"C:/a//b/", nullptr, L"C:/a/b/"},
    {PathOp::kNormalize, L"\"C:\\my dir\\file.txt\"", nullptr, L"C:/my dir/file.txt"},
    {PathOp::kNormalize, L"//x", nullptr, L"/x"},
    {PathOp::kNormalize, L"\\\\srv\\share", nullptr, L"\\\\srv/share"},
    {PathOp::kNormalize, L"\\\\srv/share", nullptr, L"\\\\srv/share"},
    {PathOp::kNormalize, L"abc/", nullptr, L"abc/"},
    {PathOp::kNormalize, L"/", nullptr, L"/"},
    {PathOp::kNormalize, L"\"\"", nullptr, L""},
    {PathOp::kNormalize, L"", nullptr, L""},
    {PathOp::kNormalize, L"a\\\"b\"\\\\c", nullptr, L"a/b/c"},
    {PathOp::kJoin, L"C:\\dir", L"\\sub\\file", L"C:/dir/sub/file"},
    {PathOp::kJoin, L"", L"a/b", L"a/b"},
    {PathOp::kJoin, L"C:\\dir", L"", L"C:/dir"},
    {PathOp::kJoin, L"/home/u/", L"x.mms", L"/home/u/x.mms"},
    {PathOp::kJoin, L"dir", L"//", L"dir/"},
    {PathOp::kFormatFile, L"C:\\dir\\", nullptr, L"C:\\dir"},
    {PathOp::kFormatFile, L"//", nullptr, L"//"},
    {PathOp::kFormatFile, L"C:\\dir", nullptr, L"C:\\dir"},
    {PathOp::kFormatDirectory, L"C:\\dir", nullptr, L"C:\\dir/"},
    {PathOp::kFormatDirectory, L"C:\\dir\\", nullptr, L"C:\\dir\\"},
    {PathOp::kHead, L"\\a\\b\\c", nullptr, L"a"},
    {PathOp::kHead, L"\"/\"", nullptr, L"\"/\""},
    {PathOp::kTruncHead, L"\\a\\b\\c", nullptr, L"b\\c"},
    {PathOp::kTruncHead, L"abc", nullptr, L"abc"},
    {PathOp::kTruncHead, L"\\\"/", nullptr, L""},
    {PathOp::kTail, L"a\\b\\c\\", nullptr, L"c"},
    {PathOp::kTail, L"a\\", nullptr, L"a"},
    {PathOp::kTail, L"/x/name.ext\"", nullptr, L"name.ext"},
    {PathOp::kTruncTail, L"a\\b\\c", nullptr, L"a\\b"},
    {PathOp::kTruncTail, L"abc", nullptr, L"abc"},
    {PathOp::kTruncTail, L"a\\", nullptr, L"a\\"},
    {PathOp::kTruncTail, L"//", nullptr, L""},
};

// Returns a string by value because the character pointers belong to local or temporary objects.
// The copy is made before those are destroyed.
std::wstring apply(const PathCase& c)
{
    VelkSurfaceFilename path(c.path);
    switch (c.op) {
    case PathOp::kNormalize:
        // Drops quotes, turns backslashes into '/' and reduces a run of separators to one. The
        // input a\"b"\\c becomes a\b\\c without its quotes and then a/b/c.
        path.normalize();
        break;
    case PathOp::kJoin: {
        // Joining puts one separator between the parts and normalizes the result, so "dir" joined
        // with "//" gives "dir/". An empty part on either side adds no separator.
        const VelkSurfaceFilename joined = path ^ c.other;
        EXPECT_EQ(path, c.path) << "operator^ must leave its left side unchanged";
        // The in-place form works on a fresh copy, so that path can still be compared with its
        // original text.
        VelkSurfaceFilename inPlace(c.path);
        EXPECT_EQ(inPlace ^= c.other, joined) << "operator^= returns the joined path";
        EXPECT_EQ(inPlace, joined);
        return static_cast<const wchar_t*>(joined);
    }
    case PathOp::kFormatFile:
        // Removes a trailing separator but leaves the other backslashes as they are. A path made
        // of separators only, such as "//", stays unchanged.
        path.formatFile();
        break;
    case PathOp::kFormatDirectory:
        path.formatDirectory();
        break;
    case PathOp::kHead:
        return static_cast<const wchar_t*>(path.Head());
    case PathOp::kTruncHead:
        // Removes the first component with the separators around it: \a\b\c becomes b\c. A path
        // with a single component and no separator is kept whole.
        path.TruncHead();
        break;
    case PathOp::kTail:
        return static_cast<const wchar_t*>(path.Tail());
    case PathOp::kTruncTail:
        // Cuts at the separator before the last component: a\b\c becomes a\b. With nothing in
        // front of that component, as in abc or a\, the path stays as it is.
        path.TruncTail();
        break;
    }
    return static_cast<const wchar_t*>(path);
}

} // namespace

TEST(VelkSurfaceFilename, PathOperationsGiveTheCanonicalForms)
{
    for (const auto& c : kPathCases) {
        SCOPED_TRACE(testing::Message() << "op " << static_cast<int>(c.op) << " on " << VelkSurfaceFilename(c.path));
        EXPECT_EQ(apply(c), c.want);
    }
}

TEST(VelkSurfaceFilename, NormalizingTwiceChangesNothing)
{
    // Uses the input path of each row whatever its operation, so unusual forms such as lone quotes
    // are covered too.
    for (const auto& c : kPathCases) {
        VelkSurfaceFilename once(c.path);
        once.normalize();
        VelkSurfaceFilename twice(once);
        twice.normalize();
        EXPECT_EQ(twice, once);
    }
}

TEST(VelkSurfaceFilename, ShapeQueriesAndComparison)
{
    // Only two leading backslashes mark a network path; two forward slashes or one backslash do
    // not.
    EXPECT_FALSE(VelkSurfaceFilename(L"//srv").isUNC());
    EXPECT_TRUE(VelkSurfaceFilename(L"\\\\srv").isUNC());
    EXPECT_FALSE(VelkSurfaceFilename(L"\\").isUNC());
    // The closing quote is ignored when looking for the trailing separator. Quotes alone leave
    // nothing to look at, hence false below.
    EXPECT_TRUE(VelkSurfaceFilename(L"C:\\dir\\\"").isDirectory());
    EXPECT_FALSE(VelkSurfaceFilename(L"\"\"").isDirectory());
    EXPECT_FALSE(VelkSurfaceFilename(L"").isDirectory());

    EXPECT_FALSE(VelkSurfaceFilename(L"/a/File") == VelkSurfaceFilename(L"/a/file"));
    // 'B' is 66 and 'a' is 97, so upper case sorts first. An order that ignored case would give
    // the opposite answer.
    EXPECT_TRUE(VelkSurfaceFilename(L"/a/B") < VelkSurfaceFilename(L"/a/a")); // by character code
    EXPECT_TRUE(VelkSurfaceFilename(nullptr).empty());
    VelkSurfaceFilename p(L"x");
    // The cast passes a typed null pointer, so the assignment from characters is the one under
    // test.
    p = static_cast<const wchar_t*>(nullptr);
    EXPECT_TRUE(p.empty());
    EXPECT_EQ(VelkSurfaceFilename(L"/a") + L".tri", L"/a.tri");
}

TEST(VelkSurfaceFilename, SplitPathGivesDriveDirectoryNameAndExtension)
{
    struct SplitCase {
        const wchar_t* path;
        const wchar_t* drive;
        const wchar_t* directory;
        const wchar_t* name;
        const wchar_t* extension;
    };
    // The extension starts at the last dot, so data.tar.gz gives data.tar and .gz, but a leading
    // dot belongs to the name, as in .hidden and "..". For an absolute path the drive is "/" and
    // the directory starts with "/" as well, so joining the four parts end to end does not give
    // the path back. For a network path the drive is server and share without the leading
    // backslashes.
    const SplitCase cases[] = {
        {L"\\\\server\\share\\dir\\file.ext", L"server/share/", L"dir\\", L"file", L".ext"},
        {L"/home/u/data.tar.gz", L"/", L"/home/u/", L"data.tar", L".gz"},
        {L"/x.mms", L"/", L"/", L"x", L".mms"},
        {L"data.bin", L"", L"", L"data", L".bin"},
        {L"rel/dir/", L"", L"rel/dir/", L"", L""},
        {L"/home/u/.hidden", L"/", L"/home/u/", L".hidden", L""},
        {L"a/..", L"", L"a/", L"..", L""},
        {L"", L"", L"", L"", L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(VelkSurfaceFilename(c.path));
        VelkSurfaceFilename drive, directory, name, extension;
        VelkSurfaceFilename(c.path).splitpath(drive, directory, name, extension);
        EXPECT_EQ(drive, c.drive);
        EXPECT_EQ(directory, c.directory);
        EXPECT_EQ(name, c.name);
        EXPECT_EQ(extension, c.extension);
    }
}

TEST(VelkSurfaceFilename, StreamsWriteThePathBetweenQuotes)
{
    const VelkSurfaceFilename path(L"/tmp/caf\u00e9");
    std::wostringstream wide;
    wide << path;
    // The wide stream gets the characters as they are, while the narrow one below gets UTF-8,
    // where U+00E9 takes the two bytes C3 A9.
    EXPECT_EQ(wide.str(), L"\"/tmp/caf\u00e9\"");
    std::ostringstream narrow;
    narrow << path;
    EXPECT_EQ(narrow.str(), "\"/tmp/caf\xC3\xA9\"");
}

TEST(VelkSurfaceFilename, Utf8RoundTripsEveryCodePoint)
{
    EXPECT_EQ(VelkSurfaceFilename::FromUtf8("\xE2\x82\xAC"), L"\u20AC");
    EXPECT_EQ(VelkSurfaceFilename::ToUtf8(L"\u00E9"), "\xC3\xA9");
    EXPECT_EQ(VelkSurfaceFilename::ToUtf8(L"\U0001F600"), "\xF0\x9F\x98\x80");
    EXPECT_TRUE(VelkSurfaceFilename::FromUtf8(nullptr).empty());
    EXPECT_TRUE(VelkSurfaceFilename::ToUtf8(nullptr).empty());

    // The second element stays zero and terminates the one-character string.
    wchar_t one[2] = {0, 0};
    // Starts at 1 because code 0 would be the terminator and give an empty string.
    for (char32_t code = 1; code <= 0x10FFFF; ++code) {
        // Surrogates are not characters of their own and have no valid UTF-8 form, so they cannot
        // make the round trip.
        if (code >= 0xD800 && code <= 0xDFFF) continue;
        one[0] = static_cast<wchar_t>(code);
        const std::string bytes = VelkSurfaceFilename::ToUtf8(one);
        // The length changes at 0x80, 0x800 and 0x10000: U+07FF still takes two bytes and U+0800
        // takes three.
        const std::size_t want = code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
        ASSERT_EQ(bytes.size(), want) << "U+" << std::hex << static_cast<std::uint32_t>(code);
        ASSERT_EQ(VelkSurfaceFilename::FromUtf8(bytes.c_str()), std::wstring(one))
            << "U+" << std::hex << static_cast<std::uint32_t>(code);
    }
}

TEST(VelkSurfaceFilename, MalformedUtf8BecomesReplacementWithoutReadingPastIt)
{
    struct BadCase {
        const char* name;
        std::vector<char> bytes; // without terminator: the test copies them into an exact-size block
        std::wstring want;
    };
    // A sequence cut short gives one replacement for all its bytes, and the byte that interrupts
    // it is decoded again: E2 followed by A and b gives U+FFFD, A, b. Bytes that cannot start a
    // sequence give one replacement each. F4 90 80 80 is well formed but decodes to 0x110000, one
    // above the last code point.
    const BadCase cases[] = {
        {"truncated two-byte", {'\xC3'}, L"\uFFFD"},
        {"truncated three-byte", {'\xE2', '\x82'}, L"\uFFFD"},
        {"truncated four-byte", {'\xF0', '\x9F', '\x98'}, L"\uFFFD"},
        {"ASCII inside a sequence", {'\xE2', 'A', 'b'}, L"\uFFFDAb"},
        {"stray continuation", {'\x80', 'x'}, L"\uFFFDx"},
        {"invalid lead", {'\xF8', '\xFF'}, L"\uFFFD\uFFFD"},
        {"beyond the last code point", {'\xF4', '\x90', '\x80', '\x80'}, L"\uFFFD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A heap block of exactly the bytes and the terminator, so a read past it is caught.
        std::unique_ptr<char[]> block(new char[c.bytes.size() + 1]);
        std::copy(c.bytes.begin(), c.bytes.end(), block.get());
        block[c.bytes.size()] = 0;
        EXPECT_EQ(VelkSurfaceFilename::FromUtf8(block.get()), c.want);
    }
    // In the other direction, each value outside the range becomes U+FFFD, written as EF BF BD.
    const wchar_t notACodePoint[] = {static_cast<wchar_t>(0x110000), static_cast<wchar_t>(-1), 0};
    EXPECT_EQ(VelkSurfaceFilename::ToUtf8(notACodePoint), "\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(VelkSurfaceFilename, TempFileNameCreatesANewOwnerOnlyFileWithThePrefix)
{
    // The first file still exists when the second name is requested, so the two must differ.
    const VelkSurfaceFilename first = VelkSurfaceFilename::TempFileName(kTempFilePrefix);
    const VelkSurfaceFilename second = VelkSurfaceFilename::TempFileName(kTempFilePrefix);
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    EXPECT_FALSE(first == second);
    for (const auto& path : {first, second}) {
        EXPECT_EQ(std::wstring(path.Tail()).rfind(L"tmp", 0), 0u);
        const std::string utf8 = VelkSurfaceFilename::ToUtf8(path);
        // The word struct is required here, because stat is also the name of the function called
        // below.
        struct stat info {};
        ASSERT_EQ(stat(utf8.c_str(), &info), 0);
        EXPECT_TRUE(S_ISREG(info.st_mode));
        // The low nine bits are the permissions: read and write for the owner, nothing for group
        // and others.
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        EXPECT_EQ(info.st_size, 0);
        // The call leaves a real file behind, and its caller has to delete it.
        unlink(utf8.c_str());
    }
}

TEST(VelkSurfaceFilename, TempFileNameRefusesAPrefixThatLeavesTheTemporaryDirectory)
{
    // A prefix with a separator of either kind is refused with an empty name, and no file name
    // outside the temporary directory is produced.
    EXPECT_TRUE(VelkSurfaceFilename::TempFileName(L"../escape").empty());
    EXPECT_TRUE(VelkSurfaceFilename::TempFileName(L"a\\b").empty());
}
