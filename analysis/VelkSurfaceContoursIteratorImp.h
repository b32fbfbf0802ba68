#pragma once

#include <cstdint>

#include "analysis/VelkSurfaceContoursManagerImp.h"

// The selection of a manager's contours matching a query, made once at construction, in key order.
class VelkSurfaceContoursIteratorImp : public VelkSurfaceContoursIterator {
public:
    // A manager of another kind (or none) gives an empty iterator.
    VelkSurfaceContoursIteratorImp(const VelkSurfaceContoursManager* manager, VelkSurfaceContourQueryType query);
    // The position points into the iterator's own selection, so it is never copied.
    VelkSurfaceContoursIteratorImp(const VelkSurfaceContoursIteratorImp&) = delete;
    VelkSurfaceContoursIteratorImp& operator=(const VelkSurfaceContoursIteratorImp&) = delete;

    void begin() override;
    void next() override;
    bool isDone() const override;
    const VelkSurfaceContourKey& getKey() const override;
    std::uint32_t getCount() const override { return m_count; }
    std::uint32_t getIndex() const override;

    // Whether a contour answers the query.
    static bool matches(const VelkSurfaceContour& contour, std::uint32_t query);

private:
    std::uint32_t m_query;
    const VelkSurfaceContoursManagerImp* m_manager;
    VelkSurfaceContoursManagerImp::KeyMap::const_iterator m_position;
    VelkSurfaceContoursManagerImp::KeyMap m_selected;
    std::uint32_t m_count = 0;
    bool m_started = false;
};
