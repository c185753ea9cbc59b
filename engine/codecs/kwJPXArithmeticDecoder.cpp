#include "engine/codecs/kwJPXArithmeticDecoder.h"

namespace kw {

// The probability estimation table of the MQ coder (Qe, next state after an
// MPS, next state after an LPS, MPS switch), expanded to one row per state
// and MPS value.
const TkwArithmeticQeEntry kwArithmeticQeTable[94] = {
    {0x5601, 0, 2, 3},  // state 0, MPS 0
    {0x5601, 1, 3, 2},  // state 0, MPS 1
    {0x3401, 0, 4, 12},  // state 1, MPS 0
    {0x3401, 1, 5, 13},  // state 1, MPS 1
    {0x1801, 0, 6, 18},  // state 2, MPS 0
    {0x1801, 1, 7, 19},  // state 2, MPS 1
    {0x0AC1, 0, 8, 24},  // state 3, MPS 0
    {0x0AC1, 1, 9, 25},  // state 3, MPS 1
    {0x0521, 0, 10, 58},  // state 4, MPS 0
    {0x0521, 1, 11, 59},  // state 4, MPS 1
    {0x0221, 0, 76, 66},  // state 5, MPS 0
    {0x0221, 1, 77, 67},  // state 5, MPS 1
    {0x5601, 0, 14, 13},  // state 6, MPS 0
    {0x5601, 1, 15, 12},  // state 6, MPS 1
    {0x5401, 0, 16, 28},  // state 7, MPS 0
    {0x5401, 1, 17, 29},  // state 7, MPS 1
    {0x4801, 0, 18, 28},  // state 8, MPS 0
    {0x4801, 1, 19, 29},  // state 8, MPS 1
    {0x3801, 0, 20, 28},  // state 9, MPS 0
    {0x3801, 1, 21, 29},  // state 9, MPS 1
    {0x3001, 0, 22, 34},  // state 10, MPS 0
    {0x3001, 1, 23, 35},  // state 10, MPS 1
    {0x2401, 0, 24, 36},  // state 11, MPS 0
    {0x2401, 1, 25, 37},  // state 11, MPS 1
    {0x1C01, 0, 26, 40},  // state 12, MPS 0
    {0x1C01, 1, 27, 41},  // state 12, MPS 1
    {0x1601, 0, 58, 42},  // state 13, MPS 0
    {0x1601, 1, 59, 43},  // state 13, MPS 1
    {0x5601, 0, 30, 29},  // state 14, MPS 0
    {0x5601, 1, 31, 28},  // state 14, MPS 1
    {0x5401, 0, 32, 28},  // state 15, MPS 0
    {0x5401, 1, 33, 29},  // state 15, MPS 1
    {0x5101, 0, 34, 30},  // state 16, MPS 0
    {0x5101, 1, 35, 31},  // state 16, MPS 1
    {0x4801, 0, 36, 32},  // state 17, MPS 0
    {0x4801, 1, 37, 33},  // state 17, MPS 1
    {0x3801, 0, 38, 34},  // state 18, MPS 0
    {0x3801, 1, 39, 35},  // state 18, MPS 1
    {0x3401, 0, 40, 36},  // state 19, MPS 0
    {0x3401, 1, 41, 37},  // state 19, MPS 1
    {0x3001, 0, 42, 38},  // state 20, MPS 0
    {0x3001, 1, 43, 39},  // state 20, MPS 1
    {0x2801, 0, 44, 38},  // state 21, MPS 0
    {0x2801, 1, 45, 39},  // state 21, MPS 1
    {0x2401, 0, 46, 40},  // state 22, MPS 0
    {0x2401, 1, 47, 41},  // state 22, MPS 1
    {0x2201, 0, 48, 42},  // state 23, MPS 0
    {0x2201, 1, 49, 43},  // state 23, MPS 1
    {0x1C01, 0, 50, 44},  // state 24, MPS 0
    {0x1C01, 1, 51, 45},  // state 24, MPS 1
    {0x1801, 0, 52, 46},  // state 25, MPS 0
    {0x1801, 1, 53, 47},  // state 25, MPS 1
    {0x1601, 0, 54, 48},  // state 26, MPS 0
    {0x1601, 1, 55, 49},  // state 26, MPS 1
    {0x1401, 0, 56, 50},  // state 27, MPS 0
    {0x1401, 1, 57, 51},  // state 27, MPS 1
    {0x1201, 0, 58, 52},  // state 28, MPS 0
    {0x1201, 1, 59, 53},  // state 28, MPS 1
    {0x1101, 0, 60, 54},  // state 29, MPS 0
    {0x1101, 1, 61, 55},  // state 29, MPS 1
    {0x0AC1, 0, 62, 56},  // state 30, MPS 0
    {0x0AC1, 1, 63, 57},  // state 30, MPS 1
    {0x09C1, 0, 64, 58},  // state 31, MPS 0
    {0x09C1, 1, 65, 59},  // state 31, MPS 1
    {0x08A1, 0, 66, 60},  // state 32, MPS 0
    {0x08A1, 1, 67, 61},  // state 32, MPS 1
    {0x0521, 0, 68, 62},  // state 33, MPS 0
    {0x0521, 1, 69, 63},  // state 33, MPS 1
    {0x0441, 0, 70, 64},  // state 34, MPS 0
    {0x0441, 1, 71, 65},  // state 34, MPS 1
    {0x02A1, 0, 72, 66},  // state 35, MPS 0
    {0x02A1, 1, 73, 67},  // state 35, MPS 1
    {0x0221, 0, 74, 68},  // state 36, MPS 0
    {0x0221, 1, 75, 69},  // state 36, MPS 1
    {0x0141, 0, 76, 70},  // state 37, MPS 0
    {0x0141, 1, 77, 71},  // state 37, MPS 1
    {0x0111, 0, 78, 72},  // state 38, MPS 0
    {0x0111, 1, 79, 73},  // state 38, MPS 1
    {0x0085, 0, 80, 74},  // state 39, MPS 0
    {0x0085, 1, 81, 75},  // state 39, MPS 1
    {0x0049, 0, 82, 76},  // state 40, MPS 0
    {0x0049, 1, 83, 77},  // state 40, MPS 1
    {0x0025, 0, 84, 78},  // state 41, MPS 0
    {0x0025, 1, 85, 79},  // state 41, MPS 1
    {0x0015, 0, 86, 80},  // state 42, MPS 0
    {0x0015, 1, 87, 81},  // state 42, MPS 1
    {0x0009, 0, 88, 82},  // state 43, MPS 0
    {0x0009, 1, 89, 83},  // state 43, MPS 1
    {0x0005, 0, 90, 84},  // state 44, MPS 0
    {0x0005, 1, 91, 85},  // state 44, MPS 1
    {0x0001, 0, 90, 86},  // state 45, MPS 0
    {0x0001, 1, 91, 87},  // state 45, MPS 1
    {0x5601, 0, 92, 92},  // state 46, MPS 0
    {0x5601, 1, 93, 93},  // state 46, MPS 1
};

}  // namespace kw
