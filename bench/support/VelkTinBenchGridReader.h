#pragma once

#include <cstdint>

#include "VelkSurfaceTinReaders.h"

// A side x side grid on unit spacings whose rows are made as they are read, so that the reader
// holds one row: a smooth elevation, no-data blobs of 3 x 3 nodes on a 97-node lattice (holes), and
// no-data strips on the first and last columns over a tenth of the rows (cuts from the edge).
class VelkTinBenchGridReader : public VelkGridReader {
public:
    explicit VelkTinBenchGridReader(std::uint32_t side);
    std::uint64_t numColumns() override { return m_side; }
    std::uint64_t numRows() override { return m_side; }
    void startOver() override { m_next = 0; }
    KoArray<KoGePoint3d>* nextRow(bool* atEnd) override;
    bool isValidPoint(const KoGePoint3d& p) override { return p.z != kNoData; }

    static constexpr double kNoData = -1e20;
    static bool isNoData(std::uint32_t side, std::uint32_t r, std::uint32_t c);

private:
    std::uint32_t m_side;
    std::uint32_t m_next = 0;
    KoArray<KoGePoint3d> m_row;
};
