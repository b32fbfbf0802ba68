#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// A bad triangle and the point it asks for; z is filled only when the point goes in.
struct VelkTinRefineCandidate {
    std::uint32_t triangle;
    double priority;
    double x, y, z;
};

// The bad triangles of a refinement in two passes, the highest priority first (equal priorities
// in the order pushed). The index from triangle to key finds a triangle's candidate without a scan.
// Each pass is a flat binary heap of (key, push order) entries; a candidate removed leaves its
// entry behind, skipped when it comes up, so that removal costs no search of the heap.
class VelkTinRefineQueue {
public:
    // The index keeps an entry the triangle already has.
    void push(const VelkTinRefineCandidate& candidate, bool nextPass);
    // Drops the triangle's candidate from whichever pass holds it; wasInNextPass (optional) tells
    // which, false when there was none.
    void remove(std::uint32_t triangle, bool* wasInNextPass);
    // The first candidate of the current pass, out of the queue; empty when the pass is empty.
    std::optional<VelkTinRefineCandidate> pop();
    // The next pass becomes the current one (the current one, empty, the next).
    void exchangePasses() { m_currentPass ^= 1; }
    bool currentPassEmpty() const { return m_passes[m_currentPass].live == 0; }
    std::size_t currentPassSize() const { return m_passes[m_currentPass].live; }
    std::size_t nextPassSize() const { return m_passes[m_currentPass ^ 1].live; }
    int passCounter() const { return m_passCounter; }
    void incrementPassCounter() { ++m_passCounter; }

private:
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

    // A queued candidate, held in place (no allocation per candidate); its triangle's candidates
    // are chained (almost always one).
    struct Slot {
        VelkTinRefineCandidate candidate{};
        double key = 0.0;
        std::uint64_t order = 0;
        std::uint32_t nextOfTriangle = kNone;
        std::uint8_t pass = 0;
        bool live = false;
    };
    struct HeapEntry {
        double key;
        std::uint64_t order;
        std::uint32_t slot;
    };
    struct Pass {
        std::vector<HeapEntry> heap;
        std::size_t live = 0;
    };
    // The triangle's key while it has one: the key of the candidate that entered it.
    struct IndexEntry {
        double key = 0.0;
        std::uint32_t firstSlot = kNone;
        bool hasKey = false;
    };

    IndexEntry& indexOf(std::uint32_t triangle);
    bool isCurrent(const HeapEntry& entry) const;
    // The slot of the triangle's candidate in the pass under key, else the first (in key and push
    // order) whose key lies within the tolerance of it: as keys of one triangle may drift by rounding.
    std::uint32_t findIn(std::uint8_t pass, const IndexEntry& entry, double key) const;
    void release(std::uint32_t triangle, std::uint32_t slot);
    void compact(Pass& pass);

    std::vector<Slot> m_slots;
    std::vector<std::uint32_t> m_freeSlots;
    std::vector<IndexEntry> m_index;
    Pass m_passes[2];
    std::uint8_t m_currentPass = 0;
    std::uint64_t m_pushes = 0;
    int m_passCounter = 0;
};
