#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

// Moves elements bytewise; the policy of every array whose elements are plain data.
template <typename T>
struct KoArrayMemCopyReallocator {
    static void copy(T* dst, const T* src, std::int32_t count)
    {
        if (count > 0) std::memcpy(static_cast<void*>(dst), static_cast<const void*>(src), sizeof(T) * count);
    }
    // Source and destination may overlap.
    static void move(T* dst, const T* src, std::int32_t count)
    {
        if (count > 0) std::memmove(static_cast<void*>(dst), static_cast<const void*>(src), sizeof(T) * count);
    }
};

// Copies element by element, for element types that own resources.
template <typename T>
struct KoArrayObjectCopyReallocator {
    static void copy(T* dst, const T* src, std::int32_t count) { std::copy(src, src + count, dst); }
    static void move(T* dst, const T* src, std::int32_t count)
    {
        if (dst < src)
            std::copy(src, src + count, dst);
        else
            std::copy_backward(src, src + count, dst + count);
    }
};

// The growable array of the public interface. Hosts build and read these arrays themselves, so the
// field order (data, physical length, logical length, grow length) and the growth rule are fixed:
// past the capacity P the new capacity is max(n, P + max(grow length, P while P elements take under
// 1 MiB, else 1 MiB / element size)). Accessors do not check their index.
template <typename T, typename R = KoArrayMemCopyReallocator<T>>
class KoArray {
public:
    static constexpr std::int32_t kDefaultGrowLength = 8;

    KoArray() = default;
    explicit KoArray(std::int32_t physicalLength, std::int32_t growLength = kDefaultGrowLength)
        : m_growLength(growLength > 0 ? growLength : kDefaultGrowLength)
    {
        setCapacity(physicalLength);
    }
    KoArray(const KoArray& src) : m_growLength(src.m_growLength)
    {
        setLength(src.m_logicalLength);
        R::copy(m_data, src.m_data, src.m_logicalLength);
    }
    KoArray& operator=(const KoArray& src)
    {
        if (this != &src) {
            setLength(src.m_logicalLength);
            R::copy(m_data, src.m_data, src.m_logicalLength);
        }
        return *this;
    }
    ~KoArray()
    {
        if (m_physicalLength > 0) setCapacity(0);
    }

    std::int32_t length() const { return m_logicalLength; }
    std::int32_t physicalLength() const { return m_physicalLength; }
    std::int32_t growLength() const { return m_growLength; }
    KoArray& setGrowLength(std::int32_t growLength)
    {
        if (growLength > 0) m_growLength = growLength;
        return *this;
    }
    bool isEmpty() const { return m_logicalLength == 0; }

    T* asArrayPtr() { return m_data; }
    const T* asArrayPtr() const { return m_data; }
    T& operator[](std::int32_t index) { return m_data[index]; }
    const T& operator[](std::int32_t index) const { return m_data[index]; }
    T& at(std::int32_t index) { return m_data[index]; }
    const T& at(std::int32_t index) const { return m_data[index]; }
    T& first() { return m_data[0]; }
    const T& first() const { return m_data[0]; }
    T& last() { return m_data[m_logicalLength - 1]; }
    const T& last() const { return m_data[m_logicalLength - 1]; }
    T* begin() { return m_data; }
    T* end() { return m_data + m_logicalLength; }
    const T* begin() const { return m_data; }
    const T* end() const { return m_data + m_logicalLength; }

    // Replaces the storage by a block of n elements (n = 0 releases it); a negative n does nothing.
    KoArray& setCapacity(std::int32_t n)
    {
        if (n == m_physicalLength || n < 0) return *this;
        T* block = n > 0 ? new T[static_cast<std::size_t>(n)] : nullptr;
        const std::int32_t kept = std::min(m_logicalLength, n);
        if (block) R::copy(block, m_data, kept);
        delete[] m_data;
        m_data = block;
        m_physicalLength = n;
        m_logicalLength = kept;
        return *this;
    }

    // Grows the storage by the growth rule when needed; elements coming into use are not cleared.
    KoArray& setLength(std::int32_t n)
    {
        if (n < 0) n = 0;
        if (n > m_physicalLength) setCapacity(grownCapacity(m_physicalLength, n, m_growLength));
        m_logicalLength = n;
        return *this;
    }

    std::int32_t append(const T& value)
    {
        if (m_logicalLength < m_physicalLength) {
            m_data[m_logicalLength++] = value;
        } else {
            const T copy = value; // value may live in the block that growth releases
            const std::int32_t at = m_logicalLength;
            setLength(at + 1);
            m_data[at] = copy;
        }
        return m_logicalLength - 1;
    }
    // Appending an array to itself doubles it: the source is read after the growth.
    KoArray& append(const KoArray& other)
    {
        const std::int32_t old = m_logicalLength;
        const std::int32_t count = other.m_logicalLength;
        setLength(old + count);
        R::copy(m_data + old, other.m_data, count);
        return *this;
    }

    KoArray& insertAt(std::int32_t index, const T& value)
    {
        if (index < 0 || index > m_logicalLength) return *this;
        if (index == m_logicalLength && m_logicalLength < m_physicalLength) {
            m_data[m_logicalLength++] = value;
            return *this;
        }
        const T copy = value;
        openGapAt(index);
        m_data[index] = copy;
        return *this;
    }
    KoArray& openGapAt(std::int32_t index)
    {
        const std::int32_t old = m_logicalLength;
        setLength(old + 1);
        R::move(m_data + index + 1, m_data + index, old - index);
        return *this;
    }

    KoArray& removeAt(std::int32_t index)
    {
        if (index < 0 || index >= m_logicalLength) return *this;
        R::move(m_data + index, m_data + index + 1, m_logicalLength - index - 1);
        --m_logicalLength;
        return *this;
    }
    // Removes start..end inclusive; callers pass 0 <= start <= end.
    KoArray& removeRange(std::int32_t start, std::int32_t end)
    {
        if (end < m_logicalLength - 1) {
            R::move(m_data + start, m_data + end + 1, m_logicalLength - end - 1);
            m_logicalLength -= end - start + 1;
        } else {
            m_logicalLength = start;
        }
        return *this;
    }
    KoArray& removeLast()
    {
        if (m_logicalLength > 0) --m_logicalLength;
        return *this;
    }
    KoArray& removeAll() { return setLength(0); }

    bool find(const T& value, std::int32_t& index, std::int32_t start = 0) const
    {
        for (std::int32_t k = std::max(start, 0); k < m_logicalLength; ++k)
            if (m_data[k] == value) {
                index = k;
                return true;
            }
        return false;
    }
    bool contains(const T& value, std::int32_t start = 0) const
    {
        std::int32_t unused = 0;
        return find(value, unused, start);
    }
    // Exchanges the storage, lengths and grow lengths: how an owner takes a whole array over.
    void swap(KoArray& other) noexcept
    {
        std::swap(m_data, other.m_data);
        std::swap(m_physicalLength, other.m_physicalLength);
        std::swap(m_logicalLength, other.m_logicalLength);
        std::swap(m_growLength, other.m_growLength);
    }
    KoArray& reverse()
    {
        std::reverse(m_data, m_data + m_logicalLength);
        return *this;
    }

    // The capacity after growing from physical to hold requested elements, computed in 64 bits; a
    // result beyond the i32 range cannot be stored and fails with the allocation-failure exception.
    static std::int32_t grownCapacity(std::int32_t physical, std::int32_t requested, std::int32_t growLength)
    {
        constexpr std::int64_t kOneMiB = 0x100000;
        constexpr auto kSize = static_cast<std::int64_t>(sizeof(T));
        std::int64_t increment = physical * kSize < kOneMiB ? physical : kOneMiB / kSize;
        increment = std::max<std::int64_t>(increment, growLength);
        const std::int64_t capacity = std::max<std::int64_t>(requested, std::int64_t{physical} + increment);
        if (capacity > std::numeric_limits<std::int32_t>::max()) throw std::bad_alloc();
        return static_cast<std::int32_t>(capacity);
    }

private:
    T* m_data = nullptr;
    std::int32_t m_physicalLength = 0;
    std::int32_t m_logicalLength = 0;
    std::int32_t m_growLength = kDefaultGrowLength;
};
