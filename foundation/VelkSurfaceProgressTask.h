#pragma once

#include <cstdint>

#include "VelkSurfaceRes.h"
#include "platform/utility/VelkProgress.h"
#include "platform/utility/VelkResString.h"

// One progress task, titled by a text of the engine's resource library, open for its scope.
// Switched off, it reports nothing, so long operations can keep one code path either way.
class VelkSurfaceProgressTask {
public:
    VelkSurfaceProgressTask(bool on, unsigned textId, std::uint32_t total, std::uint32_t modulus = 1) : m_on(on)
    {
        if (!m_on) return;
        VelkSurfaceRes scope;
        VelkResString text;
        text.loadString(textId);
        VelkProgress::setProgressTaskStart(text, total, modulus);
    }
    ~VelkSurfaceProgressTask()
    {
        if (m_on) VelkProgress::setProgressEnd();
    }
    VelkSurfaceProgressTask(const VelkSurfaceProgressTask&) = delete;
    VelkSurfaceProgressTask& operator=(const VelkSurfaceProgressTask&) = delete;

    void tick() const
    {
        if (m_on) VelkProgress::tickTask();
    }

private:
    bool m_on;
};
