/*
 * Holds a path as wide text and takes it apart or joins it by searching for separators. Slash and
 * backslash both separate components on input, while joining and normalizing put a slash between
 * them. Quotes are skipped when a component is looked for. The UTF-8 conversions carry paths to
 * and from the operating system calls and narrow streams. Apart from TempFileName, nothing here
 * touches the disk.
 */
#include "VelkSurfaceFilename.h"

#include <algorithm>
#include <ostream>

#include "platform/os/VelkOsFiles.h"

static_assert(sizeof(wchar_t) == 4, "wide strings hold UTF-32 code points");

namespace {

constexpr wchar_t kSeparator = L'/';
constexpr wchar_t kQuote = L'"';
constexpr const wchar_t* kSeparators = L"\\/";
constexpr const wchar_t* kSeparatorsAndQuote = L"\\/\"";

bool isSeparator(wchar_t c)
{
    return c == L'\\' || c == L'/';
}

constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kLastCodePoint = 0x10FFFF;

// Decodes one sequence at text (not at its terminator) and advances text past it. A lead byte
// that starts no sequence, or a sequence cut short by a byte that is no continuation byte (the
// terminator among them), gives U+FFFD; the byte that cut it short is left for the next call.
char32_t decodeUtf8(const unsigned char*& text)
{
    // Example: the lead of E2 82 AC announces two more bytes and leaves 2; appending 2 and then
    // 0x2C, six bits each, gives 0x20AC.
    const unsigned char lead = *text++;
    if (lead < 0x80) return lead;
    int continuations = 0;
    char32_t code = 0;
    if ((lead & 0xE0) == 0xC0) {
        continuations = 1;
        code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        continuations = 2;
        code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        continuations = 3;
        code = lead & 0x07;
    } else {
        return kReplacement;
    }
    for (int k = 0; k < continuations; ++k) {
        if ((*text & 0xC0) != 0x80) return kReplacement;
        code = (code << 6) | (*text++ & 0x3F);
    }
    // Four bytes can hold values up to 0x1FFFFF: F4 90 80 80 gives 0x110000, which is replaced.
    return code > kLastCodePoint ? kReplacement : code;
}

// Appends one to four bytes, high bits first; 0x20AC becomes E2 82 AC.
void encodeUtf8(char32_t code, std::string& out)
{
    // A negative wide character turns into a huge value in ToUtf8's cast and is caught here too.
    if (code > kLastCodePoint) code = kReplacement;
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        // Surrogates are written one by one this way too.
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

} // namespace

VelkSurfaceFilename::VelkSurfaceFilename(const wchar_t* text)
{
    CommonSet(text);
}

VelkSurfaceFilename& VelkSurfaceFilename::operator=(const VelkSurfaceFilename& other)
{
    if (this != &other) m_path = other.m_path;
    return *this;
}

VelkSurfaceFilename& VelkSurfaceFilename::operator=(const wchar_t* text)
{
    CommonSet(text);
    return *this;
}

void VelkSurfaceFilename::CommonSet(const wchar_t* text)
{
    // Null counts as an empty path, here and in the comparison, and adds nothing in +=.
    if (text)
        m_path = text;
    else
        m_path.clear();
}

bool VelkSurfaceFilename::operator==(const wchar_t* text) const
{
    return m_path == (text ? text : L"");
}

VelkSurfaceFilename& VelkSurfaceFilename::operator+=(const wchar_t* text)
{
    if (text) m_path += text;
    return *this;
}

VelkSurfaceFilename VelkSurfaceFilename::operator+(const wchar_t* text) const
{
    VelkSurfaceFilename result(*this);
    result += text;
    return result;
}

// Joins other below this path with one separator between them: "/a" and "/b/c" give "/a/b/c". Both
// sides are normalized first, so this path can change even when other is empty. An empty left side
// takes over the normalized other, its leading separator included.
VelkSurfaceFilename VelkSurfaceFilename::operator^=(const wchar_t* other)
{
    normalize();
    VelkSurfaceFilename below(other);
    below.normalize();
    if (m_path.empty()) {
        m_path = below.m_path;
    } else if (!below.empty()) {
        formatDirectory();
        const std::size_t first = below.m_path.find_first_not_of(kSeparators);
        // When other holds nothing but separators there is no component to add, and the path just
        // ends in a separator.
        if (first != std::wstring::npos) m_path.append(below.m_path, first);
    }
    return *this;
}

VelkSurfaceFilename VelkSurfaceFilename::operator^(const wchar_t* other) const
{
    VelkSurfaceFilename result(*this);
    result ^= other;
    return result;
}

// Rewrites the path with one slash between components, keeping a leading root or UNC mark and a
// final separator: "a//b\c/" becomes "a/b/c/". A run of separators and quotes counts as one break.
void VelkSurfaceFilename::normalize()
{
    if (m_path.empty()) return;
    std::wstring result;
    // The mark stays as two backslashes because isUNC does not accept slashes; with slashes, a
    // second normalize would reduce it to a plain root.
    if (isUNC())
        result = L"\\\\";
    else if (isSeparator(m_path[0]))
        result = kSeparator;
    bool anyComponent = false;
    std::size_t start = m_path.find_first_not_of(kSeparatorsAndQuote);
    while (start != std::wstring::npos) {
        // With no break left the search gives npos, which min turns into the length of the text.
        const std::size_t end = std::min(m_path.find_first_of(kSeparatorsAndQuote, start), m_path.size());
        if (anyComponent) result += kSeparator;
        result.append(m_path, start, end - start);
        anyComponent = true;
        start = m_path.find_first_not_of(kSeparatorsAndQuote, end);
    }
    // isDirectory still looks at the old text here. For "/" there is no component, so the root
    // does not get a second slash.
    if (anyComponent && isDirectory()) result += kSeparator;
    m_path = std::move(result);
}

bool VelkSurfaceFilename::isUNC() const
{
    return m_path.size() >= 2 && m_path[0] == L'\\' && m_path[1] == L'\\';
}

bool VelkSurfaceFilename::isDirectory() const
{
    // Closing quotes are passed over, so a quoted path that ends in a separator is a directory
    // too.
    const std::size_t last = m_path.find_last_not_of(kQuote);
    return last != std::wstring::npos && isSeparator(m_path[last]);
}

void VelkSurfaceFilename::formatDirectory()
{
    if (!isDirectory()) m_path += kSeparator;
}

void VelkSurfaceFilename::formatFile()
{
    if (!isDirectory()) return;
    const std::size_t last = m_path.find_last_not_of(kSeparators);
    // Removes the entire run: "a//" becomes "a". A path of separators alone is left as it is, or
    // the root would vanish.
    if (last != std::wstring::npos) m_path.erase(last + 1);
}

// Gives the first component without its separators: "a" for "/a/b", "srv" for "\\srv\share". A
// path with no component is returned whole.
VelkSurfaceFilename VelkSurfaceFilename::Head() const
{
    const std::size_t start = m_path.find_first_not_of(kSeparatorsAndQuote);
    if (start == std::wstring::npos) return *this;
    const std::size_t end = m_path.find_first_of(kSeparators, start);
    return VelkSurfaceFilename(m_path.substr(start, end == std::wstring::npos ? end : end - start).c_str());
}

// Drops everything through the separator after the first component, so "/a/b" becomes "b". Without
// such a separator the path stays unchanged.
void VelkSurfaceFilename::TruncHead()
{
    const std::size_t start = m_path.find_first_not_of(kSeparatorsAndQuote);
    if (start == std::wstring::npos) {
        m_path.clear();
        return;
    }
    const std::size_t separator = m_path.find_first_of(kSeparators, start);
    if (separator != std::wstring::npos) m_path.erase(0, separator + 1);
}

// Gives the last component and ignores trailing separators: "/a/b/" gives "b". A path with no
// component is returned whole.
VelkSurfaceFilename VelkSurfaceFilename::Tail() const
{
    const std::size_t last = m_path.find_last_not_of(kSeparatorsAndQuote);
    if (last == std::wstring::npos) return *this;
    const std::size_t separator = m_path.find_last_of(kSeparators, last);
    const std::size_t start = separator == std::wstring::npos ? 0 : separator + 1;
    return VelkSurfaceFilename(m_path.substr(start, last + 1 - start).c_str());
}

// Cuts at the separator before the last component, so "/a/b/" becomes "/a". Without a separator
// before it the path stays unchanged.
void VelkSurfaceFilename::TruncTail()
{
    const std::size_t last = m_path.find_last_not_of(kSeparatorsAndQuote);
    if (last == std::wstring::npos) {
        m_path.clear();
        return;
    }
    const std::size_t separator = m_path.find_last_of(kSeparators, last);
    if (separator != std::wstring::npos) m_path.erase(separator);
}

// Splits after the last separator, which stays with the directory; the extension keeps its dot.
// "/x/a.tar.gz" gives "/", "/x/", "a.tar" and ".gz", while ".rc" is all name.
void VelkSurfaceFilename::local_splitpath(VelkSurfaceFilename& drive, VelkSurfaceFilename& directory,
                                          VelkSurfaceFilename& name, VelkSurfaceFilename& extension) const
{
    drive = (!m_path.empty() && isSeparator(m_path[0])) ? L"/" : L"";
    const std::size_t separator = m_path.find_last_of(kSeparators);
    const std::size_t nameStart = separator == std::wstring::npos ? 0 : separator + 1;
    directory = m_path.substr(0, nameStart).c_str();
    const std::wstring file = m_path.substr(nameStart);
    // A leading dot marks a hidden file, not an extension; "." and ".." are names too.
    const std::size_t dot = file.find_last_of(L'.');
    const bool hasExtension =
        dot != std::wstring::npos && dot > 0 && file.find_first_not_of(L'.') != std::wstring::npos;
    name = file.substr(0, hasExtension ? dot : file.size()).c_str();
    extension = hasExtension ? file.substr(dot).c_str() : L"";
}

void VelkSurfaceFilename::splitpath(VelkSurfaceFilename& drive, VelkSurfaceFilename& directory,
                                    VelkSurfaceFilename& name, VelkSurfaceFilename& extension) const
{
    local_splitpath(drive, directory, name, extension);
    // In a UNC path the server and share leave the directory for the drive: "\\srv\share\d\"
    // leaves "d\" as the directory.
    if (!directory.isUNC()) return;
    const VelkSurfaceFilename server = directory.Head();
    directory.TruncHead();
    const VelkSurfaceFilename share = directory.Head();
    directory.TruncHead();
    drive = server;
    drive ^= share;
    drive.formatDirectory();
}

// Creates the file as well, so the name is taken at once and the caller has to see to its removal.
// A prefix with a separator, which could point into another folder, or a missing temporary folder
// gives an empty path.
VelkSurfaceFilename VelkSurfaceFilename::TempFileName(const VelkSurfaceFilename& prefix)
{
    if (prefix.m_path.find_first_of(kSeparators) != std::wstring::npos) return {};
    const std::string directory = VelkOs::temporaryDirectory();
    if (directory.empty()) return {};
    const std::string path = VelkOs::createUniqueFile(directory, ToUtf8(prefix));
    return VelkSurfaceFilename(FromUtf8(path.c_str()).c_str());
}

std::wstring VelkSurfaceFilename::FromUtf8(const char* text)
{
    std::wstring result;
    if (!text) return result;
    auto bytes = reinterpret_cast<const unsigned char*>(text);
    while (*bytes) result += static_cast<wchar_t>(decodeUtf8(bytes));
    return result;
}

std::string VelkSurfaceFilename::ToUtf8(const wchar_t* text)
{
    std::string result;
    if (!text) return result;
    for (; *text; ++text) encodeUtf8(static_cast<char32_t>(*text), result);
    return result;
}

std::wostream& operator<<(std::wostream& out, const VelkSurfaceFilename& path)
{
    return out << L'"' << static_cast<const wchar_t*>(path) << L'"';
}

std::ostream& operator<<(std::ostream& out, const VelkSurfaceFilename& path)
{
    return out << '"' << VelkSurfaceFilename::ToUtf8(path) << '"';
}
